/*
 * Turns an argument into a string and then into NUL-terminated text, reporting whichever step
 * fails.
 */
#include "builtins/text_arg.h"

#include "diag/errors.h"

bool text_arg(Descriptor* d, ConvBuffer& string_buf, ConvBuffer& text_buf) {
  if (conv_string(d, string_buf) == CV_FAIL) {
    run_error(103, d);
    return false;
  }
  if (conv_cstring(d, text_buf) != ST_OK) {
    run_error(0, nullptr);
    return false;
  }
  return true;
}
