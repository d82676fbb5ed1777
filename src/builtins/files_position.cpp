// seek and where. Positions count bytes from 1.
#include <cstdio>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/streams.h"

int16_t bi_seek(Descriptor* args) {
  if (!args[1].has_type(TypeFile)) return fail_with_error(-105, nullptr);
  word_t i;
  if (!integer_arg_or(&args[2], &i, 1)) return RC_FAIL;
  const FileBlock* fb = args[1].block<FileBlock>();
  if (fb->status == 0) return RC_FAIL;
  FILE* s = stream_get(fb->stream);
  int r = i > 0 ? fseeko(s, static_cast<off_t>(i) - 1, SEEK_SET) : fseeko(s, static_cast<off_t>(i), SEEK_END);
  if (r != 0) return RC_FAIL;
  args[0] = args[1];
  return RC_VALUE;
}

int16_t bi_where(Descriptor* args) {
  if (!args[1].has_type(TypeFile)) return fail_with_error(-105, nullptr);
  const FileBlock* fb = args[1].block<FileBlock>();
  if (fb->status == 0) return RC_FAIL;
  // A stream without a position (a pipe, a terminal) fails rather than
  // giving a made-up one; so does a position past the integer range.
  off_t p = ftello(stream_get(fb->stream));
  if (p < 0 || p >= INT32_MAX) return RC_FAIL;
  args[0] = Descriptor::of_integer(static_cast<word_t>(p + 1));
  return RC_VALUE;
}
