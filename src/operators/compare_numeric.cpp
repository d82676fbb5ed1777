// Numeric comparisons = ~= < <= > >=. A comparison that holds produces its
// right operand as a number: an integer when both operands are integers,
// otherwise a new real.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/compare_relation.h"

namespace {

int16_t numeric_comparison(Descriptor* args, Relation rel) {
  int16_t r = num_compare(&args[1], &args[2], &args[0]);
  if (r == ST_ERROR) return fail_recorded_error();
  return relation_holds(rel, r) ? RC_VALUE : RC_FAIL;
}

}  // namespace

int16_t op_num_eq(Descriptor* args) { return numeric_comparison(args, Relation::Equal); }
int16_t op_num_ne(Descriptor* args) { return numeric_comparison(args, Relation::NotEqual); }
int16_t op_num_lt(Descriptor* args) { return numeric_comparison(args, Relation::Less); }
int16_t op_num_le(Descriptor* args) { return numeric_comparison(args, Relation::LessEqual); }
int16_t op_num_gt(Descriptor* args) { return numeric_comparison(args, Relation::Greater); }
int16_t op_num_ge(Descriptor* args) { return numeric_comparison(args, Relation::GreaterEqual); }
