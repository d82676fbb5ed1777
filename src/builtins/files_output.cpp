// write, writes and stop: one loop over the arguments, which are strings
// (written) or files (switching the current stream).
#include <cstdio>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "startup/static_values.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "values/regions.h"

namespace {

enum class OutputKind { Write, Writes, Stop };

// Tests the bit on each call, since a file's status can change while the program runs.
bool can_write(addr_t file) { return (at<FileBlock>(file)->status & FS_WRITE) != 0; }

// Errors carry a positive number when they name an offending value and a negative one when there
// is none, as with -213 for the default file and 213 for a file argument.
int16_t output_loop(OutputKind kind, int16_t nargs, Descriptor* args) {
  const bool is_stop = kind == OutputKind::Stop;
  const addr_t default_file = is_stop ? file_errout : file_output;
  FILE* current = stream_get(is_stop ? STDERR_STREAM : STDOUT_STREAM);
  RootSlots root(1);
  for (int k = 1; k <= nargs; ++k) {
    root[0] = args[k];
    if (args[k].has_type(TypeFile)) {
      // Ends the line on the old stream before switching: write("a", f, "b") puts "a" and a
      // newline on the current output, then "b" on f. A file in first place has no text before it
      // to end.
      if (k > 1 && kind != OutputKind::Writes) {
        std::fputc('\n', current);
        if (kind == OutputKind::Write) std::fflush(current);
      }
      const FileBlock* fb = args[k].block<FileBlock>();
      if (!(fb->status & FS_WRITE)) return fail_with_error(213, &args[k]);
      current = stream_get(fb->stream);
      continue;
    }
    if (k == 1 && !can_write(default_file)) return fail_with_error(-213, nullptr);
    ConvBuffer buf;
    // Conversion works on this copy, so args[k] keeps its original value for error 109 and for the
    // result. A null counts as the empty string.
    Descriptor s = args[k].is_null() ? Descriptor::of_string(0, 0) : args[k];
    if (conv_string(&s, buf) == CV_FAIL) return fail_with_error(109, &args[k]);
    std::fwrite(s.char_ptr(), 1, s.length(), current);
    if (is_stop) continue;
    if (std::ferror(current)) return fail_with_error(-214, nullptr);
    // The flush's own failure is reported now, not on the next call.
    if (kind == OutputKind::Writes && std::fflush(current) != 0) return fail_with_error(-214, nullptr);
  }
  // With no arguments the loop does not run, and this newline alone makes an empty line.
  if (kind != OutputKind::Writes) std::fputc('\n', current);
  if (is_stop) exit_program(1);
  if (kind == OutputKind::Write && (std::ferror(current) || std::fflush(current) != 0))
    return fail_with_error(-214, nullptr);
  // The result is the last argument unconverted, so write(3) gives the integer 3.
  if (nargs > 0) args[0] = args[nargs];
  return RC_VALUE;
}

}  // namespace

int16_t bi_write(int16_t nargs, Descriptor* args) { return output_loop(OutputKind::Write, nargs, args); }
int16_t bi_writes(int16_t nargs, Descriptor* args) { return output_loop(OutputKind::Writes, nargs, args); }
int16_t bi_stop(int16_t nargs, Descriptor* args) { return output_loop(OutputKind::Stop, nargs, args); }
