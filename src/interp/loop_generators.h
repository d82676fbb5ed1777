// Generators whose results the interpreter loop produces itself: their
// state lives in their argument slots, below their generator frame, so that
// resuming one needs no nested activation. Each takes the common case only
// and leaves every other (conversions, errors) to its routine.
#pragma once
#include <cstdint>

#include "interp/stack.h"

namespace loop_generator {

enum Start : int8_t { NOT_TAKEN, EMPTY, FIRST };

// i to j by k, slots 1..3 dereferenced. With three integers and k not 0:
// FIRST with i in slot 0, or EMPTY when the range is. Else NOT_TAKEN.
inline Start to_by_start(Descriptor* slot) {
  const Descriptor i = load_desc(&slot[1]), j = load_desc(&slot[2]), k = load_desc(&slot[3]);
  if (!i.is_integer() || !j.is_integer() || !k.is_integer() || k.integer() == 0) return NOT_TAKEN;
  if (k.integer() > 0 ? i.integer() > j.integer() : i.integer() < j.integer()) return EMPTY;
  store_desc(&slot[0], i);
  return FIRST;
}

// The next value of a started i to j by k into slots 0 and 1 (slot 1 holds
// the current value); false when the range is exhausted or the next value
// leaves the 32-bit integers.
inline bool to_by_next(Descriptor* slot) {
  const int64_t k = load_desc(&slot[3]).integer(), j = load_desc(&slot[2]).integer();
  const int64_t i = int64_t(load_desc(&slot[1]).integer()) + k;
  if (i > INT32_MAX || i < INT32_MIN || (k > 0 ? i > j : i < j)) return false;
  const Descriptor next = Descriptor::of_integer(static_cast<word_t>(i));
  store_desc(&slot[0], next);
  store_desc(&slot[1], next);
  return true;
}

}  // namespace loop_generator
