// The two-operand arithmetic operators + - * / % ^. Two integers give an
// integer; otherwise both operands are taken as reals and the result is a
// new real. Every real operation is followed by the floating-point check.
#include <cfloat>
#include <climits>
#include <cmath>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/arith.h"
#include "operators/arith_operands.h"
#include "platform/fpe.h"

namespace {

int16_t store_integer(Descriptor* args, word_t i) {
  args[0] = Descriptor::of_integer(i);
  return RC_VALUE;
}

// Convertible error 204 without offending value: a zero divisor, or zero
// to a power that would divide by it.
int16_t division_by_zero() { return fail_with_error(-204, nullptr); }

// r1 - r2 * trunc(r1 / r2), then forced to the sign of r1 when rounding in
// the product has pushed it across zero.
double real_remainder(double r1, double r2) {
  double t = fpe_checked(r1 - r2 * std::trunc(r1 / r2));
  if (r1 < 0 && t > 0) t = fpe_checked(t - std::fabs(r2));
  if (r1 >= 0 && t < 0) t = fpe_checked(t + std::fabs(r2));
  return t;
}

// The power function reports its own range errors; none is a run-time
// error. Its flags are cleared, and a result it could not represent is
// replaced, so that no infinity, NaN or denormal enters the value space.
double library_power(double r1, double r2) {
  double p = std::pow(r1, r2);
  if (std::isnan(p)) {
    p = DBL_MAX;
  } else if (std::isinf(p)) {
    p = std::copysign(DBL_MAX, p);
  } else if (std::fabs(p) < DBL_MIN) {
    p = 0.0;
  }
  fpe_clear();
  return p;
}

}  // namespace

int16_t op_add(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) return store_integer(args, checked_add(a.v.integer, b.v.integer));
  return store_real(args, fpe_checked(a.real() + b.real()));
}

int16_t op_subtract(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) return store_integer(args, checked_sub(a.v.integer, b.v.integer));
  return store_real(args, fpe_checked(a.real() - b.real()));
}

int16_t op_multiply(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) return store_integer(args, checked_mul(a.v.integer, b.v.integer));
  return store_real(args, fpe_checked(a.real() * b.real()));
}

int16_t op_divide(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) {
    if (b.v.integer == 0) return fail_with_error(201, &args[2]);
    // The one quotient that does not fit is an overflow like any other.
    if (a.v.integer == INT32_MIN && b.v.integer == -1) fatal_error(-203, nullptr);
    return store_integer(args, a.v.integer / b.v.integer);
  }
  if (b.real() == 0.0) return division_by_zero();
  return store_real(args, fpe_checked(a.real() / b.real()));
}

int16_t op_remainder(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) {
    if (b.v.integer == 0) return fail_with_error(202, &args[2]);
    // The hardware division traps on this pair; the remainder is 0.
    if (b.v.integer == -1) return store_integer(args, 0);
    return store_integer(args, a.v.integer % b.v.integer);
  }
  if (b.real() == 0.0) return division_by_zero();
  return store_real(args, real_remainder(a.real(), b.real()));
}

int16_t op_power(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) {
    word_t p;
    if (!int_power(a.v.integer, b.v.integer, &p)) return RC_FAIL;
    return store_integer(args, p);
  }
  double r1 = a.real(), r2 = b.real();
  if (r1 == 0.0 && r2 <= 0.0) return division_by_zero();
  if (r1 < 0.0 && !b.is_integer()) return fail_with_error(-206, nullptr);
  return store_real(args, library_power(r1, r2));
}
