/*
 * Argument helpers for the builtins: each reserves, converts or dereferences, reports its own
 * failure, and hands the caller just a false or RC_FAIL to pass on.
 */
#include "builtins/arguments.h"

#include "operators/variables.h"
#include "values/regions.h"

bool reserve_string_or_report(uint64_t n) { return ok_or_report(reserve_string(n)); }
bool reserve_block_or_report(uint64_t n) { return ok_or_report(reserve_block(n)); }

// The reservation may collect and move strings, so s must point outside the string region.
RoutineCode string_result(Descriptor* args, const char* s, uint32_t n) {
  if (!reserve_string_or_report(n)) return RC_FAIL;
  args[0] = Descriptor::of_string(n, alloc_string(s, n));
  return RC_VALUE;
}

bool keep_converted_string(Descriptor* d) {
  const uint32_t n = d->length();
  // The characters are located through d after the reservation, which may move them.
  if (!reserve_string_or_report(n)) return false;
  *d = Descriptor::of_string(n, alloc_string(d->char_ptr(), n));
  return true;
}

bool convert_integer_arg(Descriptor* d, word_t* out) {
  if (conv_integer(d, out) != CV_FAIL) return true;
  run_error(101, d);
  return false;
}

bool convert_integer_arg_or(Descriptor* d, word_t* out, word_t def) {
  return ok_or_report(default_integer(d, out, def));
}

bool string_arg(Descriptor* d, ConvBuffer& buf) {
  if (conv_string(d, buf) != CV_FAIL) return true;
  run_error(103, d);
  return false;
}

bool text_arg(Descriptor* d, ConvBuffer& string_buf, ConvBuffer& text_buf) {
  // Two buffers, since d may still point into string_buf while text_buf is filled.
  return string_arg(d, string_buf) && ok_or_report(conv_cstring(d, text_buf));
}

bool deref_or_report(Descriptor* d) { return !d->is_variable() || ok_or_report(deref(d)); }
