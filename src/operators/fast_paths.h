// The common cases of a few operators, done inline by the interpreter
// before it calls the operator's routine: integer arithmetic that stays in
// range, integer comparisons, and assignment to a plain variable. Each
// returns FAST_PATH_NOT_TAKEN without touching the arguments when its case
// does not apply, so that the routine then sees exactly what it would have
// seen and reports any error itself.
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "operators/compare_relation.h"

constexpr int16_t FAST_PATH_NOT_TAKEN = 0;
using FastPath = int16_t (*)(Descriptor* args);

namespace fast_path {

// For the operators without a fast path.
inline int16_t none(Descriptor*) { return FAST_PATH_NOT_TAKEN; }

inline bool both_integers(const Descriptor* args) { return args[1].is_integer() && args[2].is_integer(); }

inline int16_t store(Descriptor* args, word_t r) {
  args[0] = Descriptor::of_integer(r);
  return RC_VALUE;
}

// An overflow is left to the routine, which reports it.
inline int16_t add(Descriptor* args) {
  word_t r;
  if (!both_integers(args) || __builtin_add_overflow(args[1].integer(), args[2].integer(), &r))
    return FAST_PATH_NOT_TAKEN;
  return store(args, r);
}
inline int16_t subtract(Descriptor* args) {
  word_t r;
  if (!both_integers(args) || __builtin_sub_overflow(args[1].integer(), args[2].integer(), &r))
    return FAST_PATH_NOT_TAKEN;
  return store(args, r);
}
inline int16_t multiply(Descriptor* args) {
  word_t r;
  if (!both_integers(args) || __builtin_mul_overflow(args[1].integer(), args[2].integer(), &r))
    return FAST_PATH_NOT_TAKEN;
  return store(args, r);
}

// A zero divisor, and -1 (whose quotient can overflow and whose remainder
// the hardware cannot always take), are left to the routine.
inline bool plain_divisor(const Descriptor* args) {
  return both_integers(args) && args[2].integer() != 0 && args[2].integer() != -1;
}
inline int16_t divide(Descriptor* args) {
  if (!plain_divisor(args)) return FAST_PATH_NOT_TAKEN;
  return store(args, args[1].integer() / args[2].integer());
}
inline int16_t remainder(Descriptor* args) {
  if (!plain_divisor(args)) return FAST_PATH_NOT_TAKEN;
  return store(args, args[1].integer() % args[2].integer());
}

// Like the numeric comparison, the right operand is the result whether or
// not the relation holds.
template <Relation rel>
inline int16_t compare(Descriptor* args) {
  if (!both_integers(args)) return FAST_PATH_NOT_TAKEN;
  word_t a = args[1].integer(), b = args[2].integer();
  args[0] = args[2];
  return relation_holds(rel, a < b ? -1 : a > b ? 1 : 0) ? RC_VALUE : RC_FAIL;
}

// The result is the variable assigned to.
inline int16_t assign(Descriptor* args) {
  if (!args[1].is_variable() || args[1].is_trapped()) return FAST_PATH_NOT_TAKEN;
  args[0] = args[1];
  *args[1].target() = args[2];
  return RC_VALUE;
}

}  // namespace fast_path
