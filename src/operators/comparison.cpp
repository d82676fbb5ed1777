// The comparison operators: lexical, numeric and value equivalence.
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "values/regions.h"

// ---- String comparisons == ~== << <<= >> >>=. Operands are converted to
// strings; a comparison that holds produces its right operand as a string.

namespace {

bool strings_equal(const Descriptor& a, const Descriptor& b) {
  return a.length() == b.length() && std::memcmp(a.char_ptr(), b.char_ptr(), a.length()) == 0;
}

RoutineCode lexical_comparison(Descriptor* args, Relation rel) {
  ConvBuffer left_buf, right_buf;
  if (conv_string(&args[1], left_buf) == CV_FAIL) return fail_with_error(103, &args[1]);
  int16_t right_status = conv_string(&args[2], right_buf);
  if (right_status == CV_FAIL) return fail_with_error(103, &args[2]);
  bool holds =
      rel == Relation::Equal ? strings_equal(args[1], args[2]) : relation_holds(rel, lex_compare(args[1], args[2]));
  if (!holds) return RC_FAIL;

  // A converted right operand lives in the local buffer: keep a copy.
  Descriptor right = args[2];
  if (right_status == CV_NEW) {
    if (!reserve_string_or_report(right.length())) return RC_FAIL;
    right.value = alloc_string(right.char_ptr(), right.length());
  }
  args[0] = right;
  return RC_VALUE;
}

}  // namespace

RoutineCode op_str_eq(Descriptor* args) { return lexical_comparison(args, Relation::Equal); }
RoutineCode op_str_ne(Descriptor* args) { return lexical_comparison(args, Relation::NotEqual); }
RoutineCode op_str_lt(Descriptor* args) { return lexical_comparison(args, Relation::Less); }
RoutineCode op_str_le(Descriptor* args) { return lexical_comparison(args, Relation::LessEqual); }
RoutineCode op_str_gt(Descriptor* args) { return lexical_comparison(args, Relation::Greater); }
RoutineCode op_str_ge(Descriptor* args) { return lexical_comparison(args, Relation::GreaterEqual); }

// ---- Numeric comparisons = ~= < <= > >=. A comparison that holds produces its
// right operand as a number: an integer when both operands are integers,
// otherwise a new real.

namespace {

RoutineCode numeric_comparison(Descriptor* args, Relation rel) {
  int16_t r = num_compare(&args[1], &args[2], &args[0]);
  if (r == ST_ERROR) return fail_recorded_error();
  return relation_holds(rel, r) ? RC_VALUE : RC_FAIL;
}

}  // namespace

RoutineCode op_num_eq(Descriptor* args) { return numeric_comparison(args, Relation::Equal); }
RoutineCode op_num_ne(Descriptor* args) { return numeric_comparison(args, Relation::NotEqual); }
RoutineCode op_num_lt(Descriptor* args) { return numeric_comparison(args, Relation::Less); }
RoutineCode op_num_le(Descriptor* args) { return numeric_comparison(args, Relation::LessEqual); }
RoutineCode op_num_gt(Descriptor* args) { return numeric_comparison(args, Relation::Greater); }
RoutineCode op_num_ge(Descriptor* args) { return numeric_comparison(args, Relation::GreaterEqual); }

// ---- Value equivalence === and ~===: no conversion; a test that holds produces
// the right operand unchanged.

namespace {

RoutineCode equivalence_test(Descriptor* args, bool want_equivalent) {
  if ((values_equivalent(args[1], args[2]) != 0) != want_equivalent) return RC_FAIL;
  args[0] = args[2];
  return RC_VALUE;
}

}  // namespace

RoutineCode op_equiv(Descriptor* args) { return equivalence_test(args, true); }
RoutineCode op_not_equiv(Descriptor* args) { return equivalence_test(args, false); }
