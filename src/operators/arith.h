// Integer arithmetic shared by the operators and built-ins: exact 32-bit
// sums, differences and products, and integer powers.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

// Exact results; one outside the 32-bit range is fatal run-time error 203
// (no offending value), even while errors are converted to failure.
word_t checked_add(word_t a, word_t b);
word_t checked_sub(word_t a, word_t b);
word_t checked_mul(word_t a, word_t b);

// base ^ exponent into *result. 0 ^ n with n <= 0 reports run-time error 204
// and returns false when that is converted to failure. A negative exponent
// gives 0 for every other base; a result outside the 32-bit range is fatal
// error 203, as for the other operators.
bool int_power(word_t base, word_t exponent, word_t* result);
