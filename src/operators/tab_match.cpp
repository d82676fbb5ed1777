// Tab matching (unary "="): moves &pos over a string found at the scanning
// position, and moves it back when resumed.
#include <cstring>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "interp/scan_position.h"
#include "startup/static_values.h"
#include "values/regions.h"

int16_t op_tab_match(Descriptor* args) {
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return fail_with_error(103, &args[1]);
  const Descriptor subject = keyword_value(keyword_subject);
  const word_t p = keyword_int(keyword_pos);
  const uint32_t n = args[1].length();
  if (subject.length() - (p - 1) < n || std::memcmp(subject.char_ptr() + (p - 1), args[1].char_ptr(), n) != 0)
    return RC_FAIL;
  if (cv == CV_NEW) {
    // The converted text lives in the local buffer; give it a lasting home.
    if (!reserve_string_or_report(n)) return RC_FAIL;
    args[1] = Descriptor::of_string(n, alloc_string(args[1].char_ptr(), n));
  }
  set_keyword_int(keyword_pos, p + static_cast<word_t>(n));
  args[0] = args[1];
  int16_t rc = suspend_result(args, cv == CV_SAME, LOOP_TAB_MATCH, p);
  if (rc != RC_RESUME) return rc;
  return restore_scan_position(p);
}

int16_t resume_tab_match(Descriptor*, word_t p) { return restore_scan_position(p); }
