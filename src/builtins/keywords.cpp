// The keyword routine &keywd.
#include "builtins/keywords.h"

#include <cstdio>
#include <cstring>

#include "builtins/arguments.h"
#include "diag/errors.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

// A new string of the terminated text s.
RoutineCode allocated_string(Descriptor* args, const char* s) {
  return string_result(args, s, static_cast<uint32_t>(std::strlen(s)));
}

// A generating keyword suspended at its result i: the keyword and i.
RoutineCode suspend_keyword(Descriptor* args, int keyword, int i) {
  // The state packs both numbers for resume_keyword: storage (29) at result 1 gives 29 * 256 + 1 =
  // 7425. The index has only the low eight bits, so i must stay below 256.
  return suspend_result(args, true, LOOP_KEYWORD, int64_t(keyword) << 8 | i);
}

// Suspends count integers from the i-th on, each computed by figures() when
// it is due; the last is returned.
template <int count, class Figures>
RoutineCode generate_integers(Descriptor* args, int keyword, int i, Figures figures) {
  // The array is filled anew on every pass and nothing in it is kept over a suspension, so a
  // result asked for later shows the figures at that moment, not those of the first call.
  word_t values[count];
  for (;; ++i) {
    figures(values);
    args[0] = Descriptor::of_integer(values[i]);
    // The last value is returned instead of suspended, so no further resumption comes here. With
    // count 3, results 0 and 1 suspend and result 2 returns.
    if (i == count - 1) return RC_VALUE;
    RoutineCode rc = suspend_keyword(args, keyword, i);
    if (rc != RC_RESUME) return rc;
  }
}

RoutineCode generate_features(Descriptor* args, int i) {
  // Each name becomes a string once and is reused from this cache; a zero value marks a slot not
  // yet made. The index is not checked, so a build can list at most 16 names before the closing
  // empty string.
  static Descriptor features[16];
  // Unlike the integer generators, this suspends its last result too; the next resumption meets
  // the empty string and fails.
  for (; *feature_names[i]; ++i) {
    if (features[i].value == 0) features[i] = static_string(feature_names[i]);
    args[0] = features[i];
    RoutineCode rc = suspend_keyword(args, KW_features, i);
    if (rc != RC_RESUME) return rc;
  }
  return RC_FAIL;
}

// The keywords that generate, from their i-th result on.
RoutineCode generate_keyword(Descriptor* args, int keyword, int i) {
  // Both a fresh call, with i = 0, and resume_keyword come through here, so a new generating
  // keyword needs a case here as well as one in keywd.
  switch (keyword) {
    case KW_collections: return generate_integers<4>(args, keyword, i, collection_counts);
    case KW_features: return generate_features(args, i);
    case KW_regions: return generate_integers<3>(args, keyword, i, region_sizes);
    case KW_storage: return generate_integers<3>(args, keyword, i, storage_in_use);
    default: system_error("keyword: not a generator");
  }
}

// The file name of the current instruction, not copied when it lies in the
// loaded program.
RoutineCode source_file(Descriptor* args) {
  const char* name = find_file(ipc);
  uint32_t n = static_cast<uint32_t>(std::strlen(name));
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  // The whole name must lie between image_base and the program break for the descriptor to point
  // straight at it. Any other name goes through string_result.
  if (p > image_base && p + n < image_base + program_break()) {
    args[0] = Descriptor::of_string(n, addr_of(p));
    return RC_VALUE;
  }
  return string_result(args, name, n);
}

// The newest activator of the running co-expression; the main co-expression,
// which nothing activated, is its own source.
Descriptor activator_of_current() {
  const CoexprBlock* co = current_coexpr_block();
  // The activators form a chain of stack blocks, newest block first. Within a block the newest
  // entry is the last, so a count of 2 selects entry[1]; a block with count 0 is passed over in
  // favour of the older one.
  for (addr_t a = co->activators; a;) {
    const ActivationStackBlock* s = at<ActivationStackBlock>(a);
    if (s->count > 0) return Descriptor::of_block(TypeCoexpr, s->entry[s->count - 1].activator);
    a = s->older;
  }
  return main_coexpr;
}

Descriptor file_value(addr_t file) { return Descriptor::of_block(TypeFile, file); }
Descriptor cset_value(addr_t cset) { return Descriptor::of_block(TypeCset, cset); }

RoutineCode value(Descriptor* args, Descriptor d) {
  args[0] = d;
  return RC_VALUE;
}

}  // namespace

// Slot 0 is both input and output: the keyword number is read once by the switch, before any case
// overwrites it with the result.
RoutineCode keywd(int16_t, Descriptor* args) {
  // 64 bytes is the limit the three formatters pass to snprintf, so this size and theirs must
  // change together.
  char buf[64];
  switch (args[0].integer()) {
    case KW_ascii: return value(args, cset_value(cset_ascii));
    case KW_clock: return string_result(args, buf, static_cast<uint32_t>(format_clock(local_time_now(), buf)));
    case KW_collections: return generate_keyword(args, KW_collections, 0);
    case KW_cset: return value(args, cset_value(cset_all));
    case KW_current: return value(args, current_coexpr);
    case KW_date: return string_result(args, buf, static_cast<uint32_t>(format_date(local_time_now(), buf)));
    case KW_dateline: return string_result(args, buf, static_cast<uint32_t>(format_dateline(local_time_now(), buf)));
    case KW_digits: return value(args, cset_value(cset_digits));
    case KW_error: return value(args, keyword_variable(keyword_error));
    case KW_errornumber:
      // Zero means no error is recorded, which is the state errorclear restores, and the keyword
      // then fails.
      if (error_number == 0) return RC_FAIL;
      // The sign only tells whether a value goes with the error, so an error recorded as -101
      // reads as 101.
      return value(args, Descriptor::of_integer(error_number < 0 ? -error_number : error_number));
    case KW_errortext:
      if (error_number == 0) return RC_FAIL;
      return value(args, error_text);
    case KW_errorvalue:
      // This also fails for negative numbers, which stand for errors without an offending value;
      // &errornumber and &errortext still succeed for those.
      if (error_number <= 0) return RC_FAIL;
      // The value has to be settled before it is read below, and settling can itself end in an
      // error.
      if (settle_error_value() != ST_OK) return fail_recorded_error();
      return value(args, error_value);
    case KW_errout: return value(args, file_value(file_errout));
    case KW_features: return generate_keyword(args, KW_features, 0);
    case KW_file: return source_file(args);
    case KW_host: return allocated_string(args, host_text);
    case KW_input: return value(args, file_value(file_input));
    case KW_lcase: return value(args, cset_value(cset_lcase));
    case KW_level: return value(args, Descriptor::of_integer(call_depth));
    case KW_line: return value(args, Descriptor::of_integer(find_line(ipc)));
    case KW_main: return value(args, main_coexpr);
    case KW_output: return value(args, file_value(file_output));
    case KW_pos: return value(args, keyword_variable(keyword_pos));
    case KW_random: return value(args, keyword_variable(keyword_random));
    case KW_regions: return generate_keyword(args, KW_regions, 0);
    case KW_source: return value(args, activator_of_current());
    case KW_storage: return generate_keyword(args, KW_storage, 0);
    case KW_subject: return value(args, keyword_variable(keyword_subject));
    case KW_time:
      // Seconds since the start become whole milliseconds: 1.5 seconds gives 1500, and the cast
      // drops any fraction of a millisecond.
      return value(args, Descriptor::of_integer(static_cast<word_t>((time_of_day_seconds() - start_time) * 1000)));
    case KW_trace: return value(args, keyword_variable(keyword_trace));
    case KW_ucase: return value(args, cset_value(cset_ucase));
    case KW_version: return allocated_string(args, version_text);
    default: system_error("keyword: unknown keyword type.");
  }
}

// The header's extern declaration gives this constant external linkage; a const pointer at
// namespace scope would otherwise be local to its source file.
const char* const version_text = "Wren Version 7.0.  January 16, 1988.";

int format_clock(const LocalTime& t, char* buf) {
  // Fields are padded to two digits, so five past nine and three seconds gives "09:05:03".
  return std::snprintf(buf, 64, "%02d:%02d:%02d", t.hour, t.minute, t.second);
}

int format_date(const LocalTime& t, char* buf) {
  // The month is counted from 0 and needs the added 1: month 11 prints as 12.
  return std::snprintf(buf, 64, "%04d/%02d/%02d", t.year, t.month + 1, t.day);
}

int format_dateline(const LocalTime& t, char* buf) {
  // The weekday indexes this table directly, so 0 must mean Sunday; months likewise start with 0
  // for January. Neither index is checked.
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  int hour = t.hour;
  const char* suffix;
  // The 12-hour clock has no hour 0: 0 gives 12 am, 11 stays 11 am, 12 stays 12 pm and 23 gives 11
  // pm.
  if (hour >= 12) {
    suffix = "pm";
    if (hour > 12) hour -= 12;
  } else {
    suffix = "am";
    if (hour == 0) hour = 12;
  }
  return std::snprintf(buf, 64, "%s, %s %d, %d  %d:%02d %s", days[t.weekday], months[t.month], t.day, t.year, hour,
                       t.minute, suffix);
}

// Undoes the packing of suspend_keyword and moves on by one: state 7425 is keyword 29 with result
// 1 already given, so generation goes on at result 2, the last for storage.
RoutineCode resume_keyword(Descriptor* args, word_t state) {
  return generate_keyword(args, static_cast<int>(state >> 8), static_cast<int>(state & 255) + 1);
}
