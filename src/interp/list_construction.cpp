// List construction [e1, ..., en]: one element Block holding every element,
// with room for at least eight.
#include <algorithm>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/variables.h"
#include "values/regions.h"

namespace {
constexpr word_t MIN_LIST_SLOTS = 8;
}

RoutineCode construct_list(int16_t nargs, Descriptor* args) {
  word_t n = nargs;
  // An empty list still gets eight slots, while twelve elements get twelve.
  word_t slots = std::max(n, MIN_LIST_SLOTS);
  // One reservation covers both blocks, so it must match the two allocations that follow.
  if (!reserve_block_or_report(sizeof(ListBlock) + list_elem_block_bytes(slots))) return RC_FAIL;
  addr_t list = alloc_list(n);
  addr_t elems = alloc_list_elem(slots, 0, n);
  at<ListBlock>(list)->first = at<ListBlock>(list)->last = Descriptor::of_block(TypeListElem, elems);
  ListElemBlock* block = at<ListElemBlock>(elems);
  for (word_t i = 1; i <= n; ++i) {
    if (!deref_or_report(&args[i])) return RC_FAIL;
    // Slot 0 is the result, so argument i lands in element i - 1.
    block->slot[i - 1] = args[i];
  }
  // Written last: a failed dereference returns before slot 0 is set.
  args[0] = Descriptor::of_block(TypeList, list);
  return RC_VALUE;
}
