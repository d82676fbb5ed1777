// String scanning (e1 ? e2): scan_begin installs e1's value as the subject
// and suspends; escan puts the outer environment back around the result of
// e2 and reinstates the inner one when e2 is resumed.
#include <utility>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/registers.h"
#include "interp/scan_position.h"
#include "operators/variables.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {
// The scanning-environment word of the current procedure frame.
addr_t scan_env_pointer() { return static_cast<addr_t>(frame_word(proc_frame, ProcFrame::scan_env)); }
void set_scan_env_pointer(addr_t env) { set_frame_word(proc_frame, ProcFrame::scan_env, static_cast<word_t>(env)); }

}  // namespace

int16_t scan_begin(int16_t, Descriptor* args) {
  if (!deref_or_report(&args[0])) return RC_FAIL;
  ConvBuffer buf;
  int16_t cv = conv_string(&args[0], buf);
  if (cv == CV_FAIL) return fail_with_error(103, &args[0]);
  if (cv == CV_NEW) {
    uint32_t n = args[0].length();
    if (!reserve_string_or_report(n)) return RC_FAIL;
    args[0] = Descriptor::of_string(n, alloc_string(args[0].char_ptr(), n));
  }
  keyword_value(keyword_subject) = args[0];
  set_keyword_int(keyword_pos, 1);
  const addr_t saved = addr_of(&args[1]);
  if (scan_env_pointer() == 0) set_scan_env_pointer(saved);
  const addr_t p = proc_frame;
  args[0] = Descriptor::of_var(saved);
  RoutineCode rc = suspend(&args[0]);
  if (proc_frame != p) return rc;
  keyword_value(keyword_subject) = args[1];
  set_keyword_int(keyword_pos, args[2].integer());
  if (scan_env_pointer() == saved) set_scan_env_pointer(0);
  if (rc == RC_RESUME) return RC_FAIL;
  return rc;
}

int16_t escan(int16_t, Descriptor* args) {
  std::swap(args[0], args[1]);
  const addr_t v = args[1].value;
  // The subject or position as the result: take the inner value now.
  if (args[0].tag == KeywordVarTag && (args[0].value == keyword_subject || args[0].value == keyword_pos) &&
      !deref_or_report(&args[0]))
    return RC_FAIL;
  exchange_scan_env(v);
  if (scan_env_pointer() == v) set_scan_env_pointer(0);
  const addr_t p = proc_frame;
  RoutineCode rc = suspend(&args[0]);
  if (proc_frame != p) return rc;
  exchange_scan_env(v);
  if (scan_env_pointer() == 0) set_scan_env_pointer(v);
  if (rc == RC_RESUME) return RC_FAIL;
  return rc;
}

RoutineCode restore_scan_position(word_t p) {
  if (static_cast<uint32_t>(p) > keyword_value(keyword_subject).length() + 1) {
    Descriptor pos = keyword_value(keyword_pos);
    run_error(205, &pos);
  } else {
    set_keyword_int(keyword_pos, p);
  }
  return RC_FAIL;
}
