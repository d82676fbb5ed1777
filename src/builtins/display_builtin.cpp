// display(i, f): the identifier dump of the innermost i procedure
// activations on f.
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/display.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "startup/static_values.h"

int16_t bi_display(Descriptor* args) {
  word_t levels;
  if (default_integer(&args[1], &levels, call_depth) == ST_ERROR || default_file(&args[2], errout_desc) == ST_ERROR) {
    run_error(0, nullptr);
    return RC_FAIL;
  }
  const FileBlock* fb = args[2].block<FileBlock>();
  if (!(fb->status & FS_WRITE)) {
    run_error(213, &args[2]);
    return RC_FAIL;
  }
  if (levels < 0) {
    args[1] = Descriptor::of_integer(levels);
    run_error(205, &args[1]);
    return RC_FAIL;
  }
  dump_identifiers(levels < call_depth ? levels : call_depth, stream_get(fb->stream));
  args[0] = Descriptor::null();
  return RC_VALUE;
}
