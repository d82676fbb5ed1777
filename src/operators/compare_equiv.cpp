// Value equivalence === and ~===: no conversion; a test that holds produces
// the right operand unchanged.
#include "builtins/routines.h"
#include "convert/convert.h"
#include "interp/registers.h"

namespace {

int16_t equivalence_test(Descriptor* args, bool want_equivalent) {
  if ((values_equivalent(args[1], args[2]) != 0) != want_equivalent) return RC_FAIL;
  args[0] = args[2];
  return RC_VALUE;
}

}  // namespace

int16_t op_equiv(Descriptor* args) { return equivalence_test(args, true); }
int16_t op_not_equiv(Descriptor* args) { return equivalence_test(args, false); }
