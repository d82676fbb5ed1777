/*
 * Computes integer results that are either exact or fatal: the compiler's overflow builtins flag a
 * result that does not fit, integer_overflow never returns, and int_power squares and multiplies
 * through checked_mul to get the same guarantee.
 */
#include "diag/errors.h"
#include "operators/arith.h"

namespace {
[[noreturn]] void integer_overflow() { fatal_error(-203, nullptr); }
}  // namespace

word_t checked_add(word_t a, word_t b) {
  word_t r;
  if (__builtin_add_overflow(a, b, &r)) integer_overflow();
  return r;
}

word_t checked_sub(word_t a, word_t b) {
  word_t r;
  if (__builtin_sub_overflow(a, b, &r)) integer_overflow();
  return r;
}

word_t checked_mul(word_t a, word_t b) {
  word_t r;
  if (__builtin_mul_overflow(a, b, &r)) integer_overflow();
  return r;
}

bool int_power(word_t base, word_t exponent, word_t* result) {
  if (base == 0 && exponent <= 0) {
    run_error(-204, nullptr);
    return false;
  }
  if (exponent < 0) {
    *result = 0;
    return true;
  }
  word_t r = 1;
  while (exponent > 0) {
    // For 3 ^ 5, r becomes 3, base grows to 9 and 81, and r ends as 3 * 81 = 243.
    if (exponent & 1) r = checked_mul(r, base);
    exponent >>= 1;
    // Squaring past the last bit needed could overflow for a result that fits.
    if (exponent > 0) base = checked_mul(base, base);
  }
  *result = r;
  return true;
}
