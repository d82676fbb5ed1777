// display(i, f): the identifier dump of the innermost i procedure
// activations on f.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/display.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "startup/static_values.h"

// Null arguments stand for all current activations and for errout_desc. The file is checked before
// the sign of the count, so error 213 wins over 205.
int16_t bi_display(Descriptor* args) {
  word_t levels;
  if (!integer_arg_or(&args[1], &levels, call_depth) || !ok_or_report(default_file(&args[2], errout_desc))) return RC_FAIL;
  const FileBlock* fb = args[2].block<FileBlock>();
  if (!(fb->status & FS_WRITE)) return fail_with_error(213, &args[2]);
  if (levels < 0) {
    // Puts the converted integer in the slot, so that the report shows the number used.
    args[1] = Descriptor::of_integer(levels);
    return fail_with_error(205, &args[1]);
  }
  // With call_depth 3, a count of 10 is cut to 3.
  dump_identifiers(levels < call_depth ? levels : call_depth, stream_get(fb->stream));
  args[0] = Descriptor::null();
  return RC_VALUE;
}
