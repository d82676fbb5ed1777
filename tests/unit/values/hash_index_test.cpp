#include "values/hash_chains.h"

#include <set>
#include <string>

#include "heap_fixture.h"

namespace {

using KeyHash = HeapTest;

// Every character takes part: changing any one of them changes the hash,
// for every length around the word size; equal texts anywhere hash alike.
TEST_F(KeyHash, EveryCharacterOfAStringCounts) {
  for (size_t n = 1; n <= 40; ++n) {
    std::string base(n, 'a');
    std::set<uint32_t> seen{key_hash(make_string(base))};
    for (size_t k = 0; k < n; ++k) {
      std::string changed = base;
      changed[k] = 'b';
      EXPECT_TRUE(seen.insert(key_hash(make_string(changed))).second) << "length " << n << ", character " << k;
      EXPECT_EQ(key_hash(make_string(changed)), key_hash(make_string(changed)));
    }
  }
  EXPECT_NE(key_hash(make_string("")), key_hash(make_string(std::string(1, '\0'))));
}

TEST_F(KeyHash, EquivalentNumbersHashAlike) {
  ASSERT_EQ(reserve_block(4 * sizeof(RealBlock)), ST_OK);
  Descriptor zero = Descriptor::of_block(TypeReal, alloc_real(0.0));
  Descriptor minus_zero = Descriptor::of_block(TypeReal, alloc_real(-0.0));
  Descriptor half = Descriptor::of_block(TypeReal, alloc_real(0.5));
  Descriptor half_again = Descriptor::of_block(TypeReal, alloc_real(0.5));
  EXPECT_EQ(key_hash(zero), key_hash(minus_zero));
  EXPECT_EQ(key_hash(half), key_hash(half_again));
  EXPECT_NE(key_hash(zero), key_hash(half));
  EXPECT_NE(key_hash(Descriptor::of_integer(1)), key_hash(Descriptor::of_integer(2)));
}

}  // namespace
