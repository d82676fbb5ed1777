// The generator i to j by k.
#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"

int16_t op_to_by(Descriptor* args) {
  word_t bound[3];
  for (int s = 1; s <= 3; ++s)
    if (!integer_arg(&args[s], &bound[s - 1])) return RC_FAIL;
  int64_t i = bound[0];
  const int64_t j = bound[1], k = bound[2];
  if (k == 0) return fail_with_error(211, &args[3]);
  // 64-bit steps make "outside the 32-bit range" a plain comparison.
  while (k > 0 ? i <= j : i >= j) {
    args[0] = Descriptor::of_integer(static_cast<word_t>(i));
    int16_t rc = interp(GEN_NATIVE, &args[0]);
    if (rc != RC_RESUME) return rc;
    i += k;
    if (i > INT32_MAX || i < INT32_MIN) break;
  }
  return RC_FAIL;
}
