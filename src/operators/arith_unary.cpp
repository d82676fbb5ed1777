// Negation and unary plus (numeric identity).
#include <climits>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/arith_operands.h"

int16_t op_negate(Descriptor* args) {
  NumericOperand a;
  if (!numeric_operand(args, 1, &a)) return RC_FAIL;
  if (a.is_integer()) {
    // The 32-bit range ends at 2147483647, so -2147483648 has no positive counterpart and must be
    // caught before the negation.
    if (a.v.integer == INT32_MIN) return fail_with_error(203, &args[1]);
    args[0] = Descriptor::of_integer(-a.v.integer);
    return RC_VALUE;
  }
  // Negating zero gives positive zero: -0.0 never becomes a value.
  return store_real(args, a.v.real == 0.0 ? 0.0 : -a.v.real);
}

// Builds the result from the converted operand instead of copying args[1], so what needed
// conversion comes out as a number.
int16_t op_numeric(Descriptor* args) {
  NumericOperand a;
  if (!numeric_operand(args, 1, &a)) return RC_FAIL;
  if (a.is_integer()) {
    args[0] = Descriptor::of_integer(a.v.integer);
    return RC_VALUE;
  }
  return store_real(args, a.v.real);
}
