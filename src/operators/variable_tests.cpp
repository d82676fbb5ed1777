// The non-null test, the null test and explicit dereferencing.
#include "builtins/arguments.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/variables.h"

namespace {
// Slot 0 = slot 1 as pushed; *value = its value. False after a reported error.
bool operand_value(Descriptor* args, Descriptor* value) {
  args[0] = args[1];
  *value = args[1];
  return !value->is_variable() || ok_or_report(deref_inline(value));
}
}  // namespace

int16_t op_nonnull_test(Descriptor* args) {
  Descriptor v;
  if (!operand_value(args, &v)) return RC_FAIL;
  return v.is_null() ? RC_FAIL : RC_VALUE;
}

int16_t op_null_test(Descriptor* args) {
  Descriptor v;
  if (!operand_value(args, &v)) return RC_FAIL;
  return v.is_null() ? RC_VALUE : RC_FAIL;
}

int16_t op_deref(Descriptor* args) {
  Descriptor v;
  if (!operand_value(args, &v)) return RC_FAIL;
  args[0] = v;
  return RC_VALUE;
}
