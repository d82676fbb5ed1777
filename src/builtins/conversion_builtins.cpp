// The conversion built-ins cset, integer, numeric, real, string and proc,
// char, ord and abs, and the bit operations on 32-bit integers.
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/regions.h"

// ---- Conversions, and char, ord and abs.

namespace {
// new_real stores the real straight into slot 0, and its recorded error is reported here, so
// callers just return this code.
RoutineCode real_result(Descriptor* args, double r) {
  if (new_real(r, &args[0]) == ST_ERROR) return fail_recorded_error();
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_cset(Descriptor* args) {
  // Reserving comes first because a reservation can run a collection, and map below is a bare
  // pointer that no root slot keeps up to date. It also lets alloc_cset go unchecked.
  if (!reserve_block_or_report(sizeof(CsetBlock))) return RC_FAIL;
  if (args[1].has_type(TypeCset)) {
    args[0] = args[1];
    return RC_VALUE;
  }
  uint16_t buf[CSET_WORDS];
  const uint16_t* map;
  // A value that does not convert makes the routine fail without an error report.
  if (conv_cset(&args[1], &map, buf) == CV_FAIL) return RC_FAIL;
  addr_t c = alloc_cset();
  std::memcpy(at<CsetBlock>(c)->bits, map, sizeof buf);
  args[0] = Descriptor::of_block(TypeCset, c);
  return RC_VALUE;
}

RoutineCode bi_integer(Descriptor* args) {
  word_t i;
  // conv_integer is called directly, not through integer_arg, so an unconvertible value fails
  // quietly instead of raising error 101.
  if (conv_integer(&args[1], &i) == CV_FAIL) return RC_FAIL;
  args[0] = Descriptor::of_integer(i);
  return RC_VALUE;
}

RoutineCode bi_numeric(Descriptor* args) {
  NumericValue v;
  switch (conv_numeric(&args[1], &v)) {
    case TypeInteger: args[0] = Descriptor::of_integer(v.integer); return RC_VALUE;
    case TypeReal: return real_result(args, v.real);
    default: return RC_FAIL;
  }
}

RoutineCode bi_real(Descriptor* args) {
  // A value that is already real is passed on as it stands, with no new allocation.
  if (args[1].has_type(TypeReal)) {
    args[0] = args[1];
    return RC_VALUE;
  }
  double r;
  if (conv_real(&args[1], &r) == CV_FAIL) return RC_FAIL;
  return real_result(args, r);
}

RoutineCode bi_string(Descriptor* args) {
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return RC_FAIL;
  // Only CV_NEW leaves the characters in buf, which dies on return; for the other results args[1]
  // can be handed on directly.
  if (cv == CV_NEW && !keep_converted_string(&args[1])) return RC_FAIL;
  args[0] = args[1];
  return RC_VALUE;
}

RoutineCode bi_proc(Descriptor* args) {
  // The conversions work on the copy in slot 0, so args[1] keeps the original value.
  args[0] = args[1];
  if (args[0].has_type(TypeProc)) return RC_VALUE;
  ConvBuffer buf;
  if (conv_string(&args[0], buf) == CV_FAIL) return RC_FAIL;
  word_t arity;
  // The arity matters only when a string is looked up: null means 1, and a value that is no
  // integer is error 101.
  if (!integer_arg_or(&args[2], &arity, 1)) return RC_FAIL;
  return conv_procedure(&args[0], arity) == TypeProc ? RC_VALUE : RC_FAIL;
}

RoutineCode bi_char(Descriptor* args) {
  word_t i;
  if (!integer_arg(&args[1], &i)) return RC_FAIL;
  // Checked before the narrowing to a byte, which would otherwise turn 256 into 0.
  if (i < 0 || i > 255) return fail_with_error(205, &args[1]);
  if (!reserve_string_or_report(1)) return RC_FAIL;
  uint8_t c = static_cast<uint8_t>(i);
  args[0] = Descriptor::of_string(1, alloc_string(&c, 1));
  return RC_VALUE;
}

RoutineCode bi_ord(Descriptor* args) {
  ConvBuffer buf;
  if (!string_arg(&args[1], buf)) return RC_FAIL;
  // string_arg has replaced args[1] by its string, so ord(7) looks at "7" and gives 55. An empty
  // string is error 205 too.
  if (args[1].length() != 1) return fail_with_error(205, &args[1]);
  args[0] = Descriptor::of_integer(args[1].char_ptr()[0]);
  return RC_VALUE;
}

RoutineCode bi_abs(Descriptor* args) {
  NumericValue v;
  switch (conv_numeric(&args[1], &v)) {
    case TypeInteger:
      // No overflow check: the most negative integer stays as it is.
      args[0] = Descriptor::of_integer(v.integer < 0 ? static_cast<word_t>(0u - static_cast<uint32_t>(v.integer))
                                                     : v.integer);
      return RC_VALUE;
    case TypeReal: return real_result(args, v.real < 0.0 ? -v.real : v.real);
    // Unlike numeric, which fails quietly, an unconvertible value is an error here.
    default: return fail_with_error(102, &args[1]);
  }
}

// ---- Bit operations on 32-bit integers: iand, ior, ixor, icom, ishift.

namespace {
// Converts slots 1..n to integers (error 101); false after a reported error.
bool integer_args(Descriptor* args, int n, uint32_t* out) {
  for (int k = 1; k <= n; ++k) {
    word_t v;
    if (!integer_arg(&args[k], &v)) return false;
    out[k - 1] = static_cast<uint32_t>(v);
  }
  return true;
}

// Shared body of the five operations: n is at most 2, the size of v, and a one-operand op ignores
// its second parameter.
template <class Op>
RoutineCode bitwise(Descriptor* args, int n, Op op) {
  uint32_t v[2];
  if (!integer_args(args, n, v)) return RC_FAIL;
  args[0] = Descriptor::of_integer(static_cast<word_t>(op(v[0], v[1])));
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_iand(Descriptor* args) {
  return bitwise(args, 2, [](uint32_t a, uint32_t b) { return a & b; });
}
RoutineCode bi_ior(Descriptor* args) {
  return bitwise(args, 2, [](uint32_t a, uint32_t b) { return a | b; });
}
RoutineCode bi_ixor(Descriptor* args) {
  return bitwise(args, 2, [](uint32_t a, uint32_t b) { return a ^ b; });
}
RoutineCode bi_icom(Descriptor* args) {
  return bitwise(args, 1, [](uint32_t a, uint32_t) { return ~a; });
}
RoutineCode bi_ishift(Descriptor* args) {
  return bitwise(args, 2, [](uint32_t a, uint32_t b) {
    const word_t j = static_cast<word_t>(b);
    // Keeps the shift count within -31 to 31, the range C++ defines for a 32-bit word; this also
    // rules out the one j whose negation overflows.
    if (j <= -32 || j >= 32) return 0u;
    // Bits shifted out are lost and zeros come in at either end: ishift(1, 31) is the most
    // negative integer.
    return j >= 0 ? a << j : a >> -j;
  });
}
