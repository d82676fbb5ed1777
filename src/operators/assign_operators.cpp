// Assignment ":=" and reversible assignment "<-": slot 1 the variable, slot
// 2 the value (dereferenced by the interpreter); the result is the variable.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "operators/assign_common.h"
#include "operators/variables.h"

int16_t assign_status(int16_t status) {
  if (status == ST_OK) return RC_VALUE;
  if (status == ST_ERROR) return fail_recorded_error();
  return RC_FAIL;
}

bool require_variable(Descriptor* d) {
  if (d->is_variable()) return true;
  run_error(111, d);
  return false;
}

int16_t op_assign(Descriptor* args) {
  if (!require_variable(&args[1])) return RC_FAIL;
  args[0] = args[1];
  return assign_status(doasgn(&args[1], &args[2]));
}

int16_t op_rev_assign(Descriptor* args) {
  if (!require_variable(&args[1])) return RC_FAIL;
  args[0] = args[1];
  if (deref(&args[1]) == ST_ERROR) return assign_status(ST_ERROR);
  if (int16_t rc = assign_status(doasgn(&args[0], &args[2])); rc != RC_VALUE) return rc;
  int16_t rc = suspend_result(args, true, LOOP_REV_ASSIGN, 0);
  if (rc != RC_RESUME) return rc;
  return resume_rev_assign(args, 0);
}

// Resumed: the old value goes back.
int16_t resume_rev_assign(Descriptor* args, word_t) {
  assign_status(doasgn(&args[0], &args[1]));
  return RC_FAIL;
}
