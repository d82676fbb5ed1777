// Built-ins that reach the operating system: remove, rename, getenv,
// system and exit.
#include <cstring>

#include "builtins/arguments.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/command.h"
#include "platform/environment.h"
#include "platform/file_names.h"
#include "values/regions.h"

int16_t bi_remove(Descriptor* args) {
  ConvBuffer sbuf, tbuf;
  if (!text_arg(&args[1], sbuf, tbuf)) return RC_FAIL;
  // A failed removal makes the built-in fail with no error reported here; a bad argument has
  // already been reported by text_arg.
  if (!remove_file(text_of(args[1]))) return RC_FAIL;
  args[0] = Descriptor::null();
  return RC_VALUE;
}

int16_t bi_rename(Descriptor* args) {
  // Each argument has its own pair of buffers, since both texts must stay valid until rename_file
  // returns.
  ConvBuffer sbuf1, tbuf1, sbuf2, tbuf2;
  if (!text_arg(&args[1], sbuf1, tbuf1) || !text_arg(&args[2], sbuf2, tbuf2)) return RC_FAIL;
  if (!rename_file(text_of(args[1]), text_of(args[2]))) return RC_FAIL;
  args[0] = Descriptor::null();
  return RC_VALUE;
}

int16_t bi_getenv(Descriptor* args) {
  ConvBuffer sbuf, tbuf;
  if (!text_arg(&args[1], sbuf, tbuf)) return RC_FAIL;
  const char* value = env_lookup(text_of(args[1]));
  // An unset variable means failure, while one set to nothing gives a string of length 0.
  if (!value) return RC_FAIL;
  uint32_t n = static_cast<uint32_t>(std::strlen(value));
  if (!reserve_string_or_report(n)) return RC_FAIL;
  args[0] = Descriptor::of_string(n, alloc_string(value, n));
  return RC_VALUE;
}

int16_t bi_system(Descriptor* args) {
  ConvBuffer sbuf, tbuf;
  if (!text_arg(&args[1], sbuf, tbuf)) return RC_FAIL;
  int completion = run_command(text_of(args[1]));
  // Keeps bits 8 to 15 of the completion value: 768 gives 3, and the low byte is dropped.
  args[0] = Descriptor::of_integer((completion >> 8) & 255);
  return RC_VALUE;
}

int16_t bi_exit(Descriptor* args) {
  word_t status;
  if (!integer_arg_or(&args[1], &status, 0)) return RC_FAIL;
  // Only the low 16 bits are passed on, so -1 becomes 65535.
  exit_program(status & 0xffff);
}
