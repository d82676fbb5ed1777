// InPort and OutPort: the PC's I/O ports.
#if WRUN_EXTENSIONS
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/pc/ports.h"

RoutineCode bi_InPort(Descriptor* args) {
  word_t p;
  if (!integer_arg(&args[1], &p)) return RC_FAIL;
  args[0] = Descriptor::of_integer(port_in(static_cast<uint16_t>(p)));
  return RC_VALUE;
}

// Values up to 255 are written as their low byte (so -1 writes 0xFF);
// slot 0 is left alone.
RoutineCode bi_OutPort(Descriptor* args) {
  word_t p, v;
  if (!integer_arg(&args[1], &p) || !integer_arg(&args[2], &v)) return RC_FAIL;
  if (v > 255) return fail_with_error(205, &args[2]);
  port_out(static_cast<uint16_t>(p), static_cast<uint8_t>(v));
  return RC_VALUE;
}
#endif
