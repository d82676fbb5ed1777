// Limitation e1 \ e2: the limit value becomes the counter that
// LIMIT_SUSPEND counts down.
#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/registers.h"
#include "operators/variables.h"

int16_t limitation(int16_t, Descriptor* args) {
  if (!deref_or_report(&args[0])) return RC_FAIL;
  word_t limit;
  Descriptor value = args[0];
  if (conv_integer(&value, &limit) != TypeInteger) return fail_with_error(101, &args[0]);
  args[0] = Descriptor::of_integer(limit);
  if (limit < 0) return fail_with_error(205, &args[0]);
  return limit == 0 ? RC_FAIL : RC_VALUE;
}
