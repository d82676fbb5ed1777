// Tab matching (unary "="): moves &pos over a string found at the scanning
// position, and moves it back when resumed.
#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "startup/static_values.h"
#include "values/regions.h"

int16_t op_tab_match(Descriptor* args) {
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) {
    run_error(103, &args[1]);
    return RC_FAIL;
  }
  const Descriptor subject = keyword_value(keyword_subject);
  const word_t p = keyword_int(keyword_pos);
  const uint32_t n = args[1].length();
  if (subject.length() - (p - 1) < n || std::memcmp(subject.char_ptr() + (p - 1), args[1].char_ptr(), n) != 0)
    return RC_FAIL;
  if (cv == CV_NEW) {
    // The converted text lives in the local buffer; give it a lasting home.
    if (reserve_string(n) == ST_ERROR) {
      run_error(0, nullptr);
      return RC_FAIL;
    }
    args[1] = Descriptor::of_string(n, alloc_string(args[1].char_ptr(), n));
  }
  set_keyword_int(keyword_pos, p + static_cast<word_t>(n));
  args[0] = args[1];
  int16_t rc = interp(GEN_NATIVE, &args[0]);
  if (rc != RC_RESUME) return rc;
  if (static_cast<uint32_t>(p) > keyword_value(keyword_subject).length() + 1) {
    Descriptor pos = keyword_value(keyword_pos);
    run_error(205, &pos);
    return RC_FAIL;
  }
  set_keyword_int(keyword_pos, p);
  return RC_FAIL;
}
