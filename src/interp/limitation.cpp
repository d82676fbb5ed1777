// Limitation e1 \ e2: the limit value becomes the counter that
// LIMIT_SUSPEND counts down.
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/registers.h"
#include "operators/variables.h"

int16_t limitation(int16_t, Descriptor* args) {
  if (args[0].is_variable() && deref(&args[0]) == ST_ERROR) {
    run_error(0, nullptr);
    return RC_FAIL;
  }
  word_t limit;
  Descriptor value = args[0];
  if (conv_integer(&value, &limit) != TypeInteger) {
    run_error(101, &args[0]);
    return RC_FAIL;
  }
  args[0] = Descriptor::of_integer(limit);
  if (limit < 0) {
    run_error(205, &args[0]);
    return RC_FAIL;
  }
  return limit == 0 ? RC_FAIL : RC_VALUE;
}
