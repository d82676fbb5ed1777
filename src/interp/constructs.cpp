// Constructs the interpreter runs itself: string scanning, limitation,
// field reference, and list and record construction.
#include "interp/constructs.h"

#include <algorithm>
#include <utility>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/fast_paths.h"
#include "operators/variables.h"
#include "startup/program.h"
#include "startup/static_values.h"
#include "values/regions.h"

// ---- String scanning (e1 ? e2): scan_begin installs e1's value as the subject
// and suspends; escan puts the outer environment back around the result of
// e2 and reinstates the inner one when e2 is resumed.

namespace {
// The scanning-environment word of the current procedure frame.
addr_t scan_env_pointer() { return static_cast<addr_t>(frame_word(proc_frame, ProcFrame::scan_env)); }
void set_scan_env_pointer(addr_t env) { set_frame_word(proc_frame, ProcFrame::scan_env, static_cast<word_t>(env)); }

}  // namespace

RoutineCode scan_begin(int16_t, Descriptor* args) {
  if (!deref_or_report(&args[0])) return RC_FAIL;
  ConvBuffer buf;
  int16_t cv = conv_string(&args[0], buf);
  if (cv == CV_FAIL) return fail_with_error(103, &args[0]);
  if (cv == CV_NEW && !keep_converted_string(&args[0])) return RC_FAIL;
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

RoutineCode escan(int16_t, Descriptor* args) {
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

// ---- Exchange of the scanning environment with a saved pair: used when a
// procedure with an active scan suspends or is resumed.

void exchange_scan_env(addr_t env) {
  Descriptor* saved = at<Descriptor>(env);
  std::swap(keyword_value(keyword_subject), saved[0]);
  std::swap(keyword_value(keyword_pos).value, saved[1].value);
}

// ---- Limitation e1 \ e2: the limit value becomes the counter that
// LIMIT_SUSPEND counts down.

RoutineCode limitation(int16_t, Descriptor* args) {
  if (!deref_or_report(&args[0])) return RC_FAIL;
  word_t limit;
  Descriptor value = args[0];
  if (conv_integer(&value, &limit) != TypeInteger) return fail_with_error(101, &args[0]);
  args[0] = Descriptor::of_integer(limit);
  if (limit < 0) return fail_with_error(205, &args[0]);
  return limit == 0 ? RC_FAIL : RC_VALUE;
}

// ---- Field reference e.f: a variable for the field of the record, found
// through the program's field table.

RoutineCode field_reference(int16_t, Descriptor* args) {
  Descriptor& record = args[1];
  if (!deref_or_report(&record)) return RC_FAIL;
  if (!record.has_type(TypeRecord)) return fail_with_error(107, &record);
  const uint32_t offset = fast_path::record_field_offset(record, args[2].integer());
  if (!offset) return fail_with_error(207, &record);
  args[0] = Descriptor::of_var(record.value + offset, offset / 4);
  return RC_VALUE;
}

// ---- List construction [e1, ..., en]: one element Block holding every element,
// with room for at least eight.

namespace {
constexpr word_t MIN_LIST_SLOTS = 8;
}

RoutineCode construct_list(int16_t nargs, Descriptor* args) {
  word_t n = nargs;
  word_t slots = std::max(n, MIN_LIST_SLOTS);
  if (!reserve_block_or_report(sizeof(ListBlock) + list_elem_block_bytes(slots))) return RC_FAIL;
  addr_t list = alloc_list(n);
  addr_t elems = alloc_list_elem(slots, 0, n);
  at<ListBlock>(list)->first = at<ListBlock>(list)->last = Descriptor::of_block(TypeListElem, elems);
  ListElemBlock* block = at<ListElemBlock>(elems);
  for (word_t i = 1; i <= n; ++i) {
    if (!deref_or_report(&args[i])) return RC_FAIL;
    block->slot[i - 1] = args[i];
  }
  args[0] = Descriptor::of_block(TypeList, list);
  return RC_VALUE;
}

// ---- Record construction: the routine behind every record constructor's
// procedure Block. The call has already adjusted the arguments to the
// number of fields.

RoutineCode construct_record(int16_t nargs, Descriptor* args) {
  addr_t constructor = args[0].value;
  word_t fields = at<ProcBlock>(constructor)->param_count;
  if (!reserve_block_or_report(record_block_bytes(fields))) return RC_FAIL;
  addr_t record = alloc_record(static_cast<int16_t>(fields), constructor);
  Descriptor* field = at<RecordBlock>(record)->field;
  for (word_t i = std::min<word_t>(nargs, fields); i >= 1; --i) {
    field[i - 1] = args[i];
    if (field[i - 1].is_variable() && !ok_or_report(deref_inline(&field[i - 1]))) return RC_FAIL;
  }
  args[0] = Descriptor::of_block(TypeRecord, record);
  return RC_VALUE;
}
