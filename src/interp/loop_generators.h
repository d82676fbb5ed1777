// Generators whose results the interpreter loop produces itself: their
// state lives in their argument slots, below their generator frame, so that
// resuming one needs no nested activation. Each takes the common case only
// and leaves every other (conversions, errors) to its routine.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

namespace loop_generator {

enum Start : int8_t { NOT_TAKEN, EMPTY, FIRST };

// i to j by k, slots 1..3 dereferenced. With three integers and k not 0:
// FIRST with i in slot 0, or EMPTY when the range is. Else NOT_TAKEN.
inline Start to_by_start(Descriptor* slot) {
  if (!slot[1].is_integer() || !slot[2].is_integer() || !slot[3].is_integer() || slot[3].integer() == 0)
    return NOT_TAKEN;
  const word_t i = slot[1].integer(), j = slot[2].integer();
  if (slot[3].integer() > 0 ? i > j : i < j) return EMPTY;
  slot[0] = slot[1];
  return FIRST;
}

// The next value of a started i to j by k into slots 0 and 1 (slot 1 holds
// the current value); false when the range is exhausted or the next value
// leaves the 32-bit integers.
inline bool to_by_next(Descriptor* slot) {
  const int64_t k = slot[3].integer();
  const int64_t i = int64_t(slot[1].integer()) + k;
  if (i > INT32_MAX || i < INT32_MIN || (k > 0 ? i > slot[2].integer() : i < slot[2].integer())) return false;
  slot[0] = slot[1] = Descriptor::of_integer(static_cast<word_t>(i));
  return true;
}

}  // namespace loop_generator
