// getch, getche and kbhit: the console keyboard.
#if WRUN_EXTENSIONS
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "interp/registers.h"
#include "platform/pc/console.h"
#include "values/regions.h"

namespace {
// Fails at the end of the input.
RoutineCode console_char(Descriptor* args, bool echo) {
  uint8_t c;
  if (!console_read(echo, &c)) return RC_FAIL;
  if (!reserve_string_or_report(1)) return RC_FAIL;
  args[0] = Descriptor::of_string(1, alloc_string(&c, 1));
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_getch(Descriptor* args) { return console_char(args, false); }
RoutineCode bi_getche(Descriptor* args) { return console_char(args, true); }

// Slot 0 is left alone: success gives the function itself.
RoutineCode bi_kbhit(Descriptor*) { return console_peek(nullptr) ? RC_VALUE : RC_FAIL; }
#endif
