// The arithmetic operators, the exact integer arithmetic under them, and the
// generator i to j by k.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "platform/fpe.h"
#include "values/regions.h"

// ---- The two-operand arithmetic operators + - * / % ^. Two integers give an
// integer; otherwise both operands are taken as reals and the result is a
// new real. Every real operation is followed by the floating-point check.

namespace {

RoutineCode store_integer(Descriptor* args, word_t i) {
  args[0] = Descriptor::of_integer(i);
  return RC_VALUE;
}

// Convertible error 204 without offending value: a zero divisor, or zero
// to a power that would divide by it.
RoutineCode division_by_zero() { return fail_with_error(-204, nullptr); }

// r1 - r2 * trunc(r1 / r2), then forced to the sign of r1 when rounding in
// the product has pushed it across zero.
double real_remainder(double r1, double r2) {
  double t = fpe_checked(r1, r2, [](double x, double y) { return x - y * std::trunc(x / y); });
  if (r1 < 0 && t > 0) t = fpe_checked(t, r2, [](double x, double y) { return x - std::fabs(y); });
  if (r1 >= 0 && t < 0) t = fpe_checked(t, r2, [](double x, double y) { return x + std::fabs(y); });
  return t;
}

}  // namespace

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

RoutineCode op_add(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) return store_integer(args, checked_add(a.v.integer, b.v.integer));
  return store_real(args, fpe_checked(a.real(), b.real(), [](double x, double y) { return x + y; }));
}

RoutineCode op_subtract(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) return store_integer(args, checked_sub(a.v.integer, b.v.integer));
  return store_real(args, fpe_checked(a.real(), b.real(), [](double x, double y) { return x - y; }));
}

RoutineCode op_multiply(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) return store_integer(args, checked_mul(a.v.integer, b.v.integer));
  return store_real(args, fpe_checked(a.real(), b.real(), [](double x, double y) { return x * y; }));
}

RoutineCode op_divide(Descriptor* args) {
  NumericOperand a, b;
  if (!numeric_operands(args, &a, &b)) return RC_FAIL;
  if (a.is_integer() && b.is_integer()) {
    if (b.v.integer == 0) return fail_with_error(201, &args[2]);
    // The one quotient that does not fit is an overflow like any other.
    if (a.v.integer == INT32_MIN && b.v.integer == -1) fatal_error(-203, nullptr);
    return store_integer(args, a.v.integer / b.v.integer);
  }
  if (b.real() == 0.0) return division_by_zero();
  return store_real(args, fpe_checked(a.real(), b.real(), [](double x, double y) { return x / y; }));
}

RoutineCode op_remainder(Descriptor* args) {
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

RoutineCode op_power(Descriptor* args) {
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

// ---- Negation and unary plus (numeric identity).

RoutineCode op_negate(Descriptor* args) {
  NumericOperand a;
  if (!numeric_operand(args, 1, &a)) return RC_FAIL;
  if (a.is_integer()) {
    if (a.v.integer == INT32_MIN) return fail_with_error(203, &args[1]);
    args[0] = Descriptor::of_integer(-a.v.integer);
    return RC_VALUE;
  }
  // Negating zero gives positive zero: -0.0 never becomes a value.
  return store_real(args, a.v.real == 0.0 ? 0.0 : -a.v.real);
}

RoutineCode op_numeric(Descriptor* args) {
  NumericOperand a;
  if (!numeric_operand(args, 1, &a)) return RC_FAIL;
  if (a.is_integer()) {
    args[0] = Descriptor::of_integer(a.v.integer);
    return RC_VALUE;
  }
  return store_real(args, a.v.real);
}

bool convert_numeric_operand(Descriptor* args, int slot, NumericOperand* out) {
  out->kind = conv_numeric(&args[slot], &out->v);
  if (out->kind != CV_FAIL) return true;
  run_error(102, &args[slot]);
  return false;
}

RoutineCode store_real(Descriptor* args, double r) {
  if (addr_t b = alloc_real_if_room(r)) {
    args[0] = Descriptor::of_block(TypeReal, b);
    return RC_VALUE;
  }
  if (new_real(r, &args[0]) == ST_ERROR) return fail_recorded_error();
  return RC_VALUE;
}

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
    if (exponent & 1) r = checked_mul(r, base);
    exponent >>= 1;
    // Squaring past the last bit needed could overflow for a result that fits.
    if (exponent > 0) base = checked_mul(base, base);
  }
  *result = r;
  return true;
}

// ---- The generator i to j by k.

RoutineCode op_to_by(Descriptor* args) {
  word_t bound[3];
  for (int s = 1; s <= 3; ++s)
    if (!integer_arg(&args[s], &bound[s - 1])) return RC_FAIL;
  int64_t i = bound[0];
  const int64_t j = bound[1], k = bound[2];
  if (k == 0) return fail_with_error(211, &args[3]);
  // 64-bit steps make "outside the 32-bit range" a plain comparison.
  while (k > 0 ? i <= j : i >= j) {
    args[0] = Descriptor::of_integer(static_cast<word_t>(i));
    RoutineCode rc = suspend(&args[0]);
    if (rc != RC_RESUME) return rc;
    i += k;
    if (i > INT32_MAX || i < INT32_MIN) break;
  }
  return RC_FAIL;
}
