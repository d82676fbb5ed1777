// List construction keeps every element in one element Block with room for
// at least eight.
#include <gtest/gtest.h>

#include "builtins/routines.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "runtime_setup.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

class ListConstruction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_runtime_for_tests(); }
};

// Each size is built from arguments 1 to n, and the list replaces argument 0. The sizes lie on
// both sides of the minimum: 0, 3 and 8 elements get eight slots, and 9 gets exactly nine.
TEST_F(ListConstruction, OneBlockOfAtLeastEightSlots) {
  struct Case {
    int16_t n;
    word_t slots;
  };
  for (Case c : {Case{0, 8}, Case{3, 8}, Case{8, 8}, Case{9, 9}}) {
    // One more Descriptor than there are elements, 8 bytes each, because slot 0 is kept for the
    // result.
    Descriptor* args = at<Descriptor>(static_data_alloc(8 * (c.n + 1)));
    args[0] = Descriptor::null();
    for (int i = 1; i <= c.n; ++i) args[i] = Descriptor::of_integer(10 * i);
    ASSERT_EQ(construct_list(c.n, args), RC_VALUE);
    ASSERT_TRUE(args[0].has_type(TypeList));
    const ListBlock* list = args[0].block<ListBlock>();
    EXPECT_EQ(list->count, c.n);
    ASSERT_TRUE(list->first.has_type(TypeListElem));
    // Equal ends mean that the list has a single element Block.
    EXPECT_EQ(list->first, list->last);
    const ListElemBlock* elems = list->first.block<ListElemBlock>();
    EXPECT_EQ(elems->slots, c.slots) << "n = " << c.n;
    EXPECT_EQ(elems->first, 0);
    EXPECT_EQ(elems->used, c.n);
    // Looks past the elements as well: with n = 3, slots 3 to 7 must hold null and not leftover
    // data.
    for (int i = 0; i < c.slots; ++i)
      EXPECT_EQ(elems->slot[i], i < c.n ? Descriptor::of_integer(10 * (i + 1)) : Descriptor::null());
  }
}

}  // namespace
