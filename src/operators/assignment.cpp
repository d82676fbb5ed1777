// The assignment operators, and the operators that test or dereference a
// variable.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "operators/variables.h"

// ---- Exchange ":=:" and reversible exchange "<->": slots 1 and 2 the
// variables, slot 3 a work slot. The result is the first variable.

namespace {

// Substrings of the same variable: after the earlier one changes length,
// the later one's position moves by the difference.
struct Adjustment {
  word_t first = 0, second = 0;
};

Adjustment position_adjustment(const Descriptor& v1, const Descriptor& v2) {
  Adjustment a;
  if (v1.tag != SubstrVarTag || v2.tag != SubstrVarTag) return a;
  const SubstrVarBlock* b1 = v1.block<SubstrVarBlock>();
  const SubstrVarBlock* b2 = v2.block<SubstrVarBlock>();
  if (b1->var.value != b2->var.value) return a;
  if (b1->position > b2->position)
    a.first = b1->length - b2->length;
  else if (b2->position > b1->position)
    a.second = b2->length - b1->length;
  return a;
}

void move_substring(const Descriptor& v, word_t by) {
  if (by) v.block<SubstrVarBlock>()->position += by;
}

// Slot 0 receives *from0, slot 3 receives *from3; sign +1 does, -1 undoes
// the position adjustment.
RoutineCode swap_values(Descriptor* args, Descriptor* from0, Descriptor* from3, const Adjustment& a, word_t sign) {
  if (RoutineCode rc = assign_status(doasgn(&args[0], from0)); rc != RC_VALUE) return rc;
  move_substring(args[3], sign * a.second);
  if (RoutineCode rc = assign_status(doasgn(&args[3], from3)); rc != RC_VALUE) return rc;
  move_substring(args[0], sign * a.first);
  return RC_VALUE;
}

// Leaves the variables in slots 0 and 3 and their old values in 1 and 2,
// then exchanges them.
RoutineCode exchange(Descriptor* args, Adjustment* a) {
  if (!require_variable(&args[1]) || !require_variable(&args[2])) return RC_FAIL;
  args[0] = args[1];
  args[3] = args[2];
  *a = position_adjustment(args[1], args[2]);
  if (deref(&args[1]) == ST_ERROR || deref(&args[2]) == ST_ERROR) return assign_status(ST_ERROR);
  return swap_values(args, &args[2], &args[1], *a, 1);
}

// The adjustment as the state of a suspended <->: its size, its sign and
// which variable it moves; -1 when the size does not fit the state.
int64_t adjustment_state(const Adjustment& a) {
  const int64_t v = a.first ? a.first : a.second;
  const int64_t size = v < 0 ? -v : v;
  if (size >= int64_t(LOOP_STATE_LIMIT) >> 2) return -1;
  return size << 2 | int64_t(v < 0) << 1 | int64_t(a.first == 0);
}
Adjustment adjustment_of(word_t state) {
  const word_t v = (state & 2) ? -(state >> 2) : state >> 2;
  Adjustment a;
  (state & 1 ? a.second : a.first) = v;
  return a;
}

}  // namespace

RoutineCode op_exchange(Descriptor* args) {
  Adjustment a;
  return exchange(args, &a);
}

RoutineCode op_rev_exchange(Descriptor* args) {
  Adjustment a;
  if (RoutineCode rc = exchange(args, &a); rc != RC_VALUE) return rc;
  RoutineCode rc = suspend_result(args, true, LOOP_REV_EXCHANGE, adjustment_state(a));
  if (rc != RC_RESUME) return rc;
  // Resumed: the exchange is undone in the same order.
  swap_values(args, &args[1], &args[2], a, -1);
  return RC_FAIL;
}

RoutineCode resume_rev_exchange(Descriptor* args, word_t state) {
  swap_values(args, &args[1], &args[2], adjustment_of(state), -1);
  return RC_FAIL;
}

// ---- Assignment ":=" and reversible assignment "<-": slot 1 the variable, slot
// 2 the value (dereferenced by the interpreter); the result is the variable.

RoutineCode assign_status(int16_t status) {
  if (status == ST_OK) return RC_VALUE;
  if (status == ST_ERROR) return fail_recorded_error();
  return RC_FAIL;
}

bool require_variable(Descriptor* d) {
  if (d->is_variable()) return true;
  run_error(111, d);
  return false;
}

RoutineCode op_assign(Descriptor* args) {
  if (!require_variable(&args[1])) return RC_FAIL;
  args[0] = args[1];
  return assign_status(doasgn(&args[1], &args[2]));
}

RoutineCode op_rev_assign(Descriptor* args) {
  if (!require_variable(&args[1])) return RC_FAIL;
  args[0] = args[1];
  if (deref(&args[1]) == ST_ERROR) return assign_status(ST_ERROR);
  if (RoutineCode rc = assign_status(doasgn(&args[0], &args[2])); rc != RC_VALUE) return rc;
  RoutineCode rc = suspend_result(args, true, LOOP_REV_ASSIGN, 0);
  if (rc != RC_RESUME) return rc;
  return resume_rev_assign(args, 0);
}

// Resumed: the old value goes back.
RoutineCode resume_rev_assign(Descriptor* args, word_t) {
  assign_status(doasgn(&args[0], &args[1]));
  return RC_FAIL;
}

// ---- The non-null test, the null test and explicit dereferencing.

namespace {
// Slot 0 = slot 1 as pushed; *value = its value. False after a reported error.
bool operand_value(Descriptor* args, Descriptor* value) {
  args[0] = args[1];
  *value = args[1];
  return !value->is_variable() || ok_or_report(deref_inline(value));
}
}  // namespace

RoutineCode op_nonnull_test(Descriptor* args) {
  Descriptor v;
  if (!operand_value(args, &v)) return RC_FAIL;
  return v.is_null() ? RC_FAIL : RC_VALUE;
}

RoutineCode op_null_test(Descriptor* args) {
  Descriptor v;
  if (!operand_value(args, &v)) return RC_FAIL;
  return v.is_null() ? RC_VALUE : RC_FAIL;
}

RoutineCode op_deref(Descriptor* args) {
  Descriptor v;
  if (!operand_value(args, &v)) return RC_FAIL;
  args[0] = v;
  return RC_VALUE;
}
