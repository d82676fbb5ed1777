// Flags and numeric settings from the environment.
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/errors.h"
#include "platform/memory.h"
#include "startup/settings.h"
#include "startup/static_values.h"

// Turns environment variables into the numbers and flags that start-up runs with. read_environment
// takes them in a fixed order; read_setting hands one variable's text to a parser that stores a
// result only when the whole text is valid, and setting_error ends start-up otherwise. Numeric
// variables that are absent or empty leave the defaults in place. load_program must have built the
// keyword blocks and stored the header's trace value first, and it converts the stack sizes from
// words to bytes afterwards.
Settings settings = default_settings(0);
bool noerrbuf_flag = false;
bool dump_flag = false;
int32_t start_time = 0;

void setting_error(const char* text, const char* variable, const char* value) {
  constexpr size_t MESSAGE_LIMIT = 99;
  std::string message = std::string(text) + ": " + variable + "=" + value;
  if (message.size() > MESSAGE_LIMIT) message.resize(MESSAGE_LIMIT);
  startup_error(message.c_str());
}

namespace {
const char* status_text(SettingStatus s) {
  return s == SETTING_OUT_OF_RANGE ? "environment variable out of range" : "environment variable not numeric";
}

// A setting that cannot work is reported like one out of range.
void require_at_least(const char* variable, word_t value, word_t minimum) {
  if (value >= minimum) return;
  // The value may be a default with the variable unset, and a null pointer must not reach the
  // string building in setting_error.
  const char* text = std::getenv(variable);
  setting_error(status_text(SETTING_OUT_OF_RANGE), variable, text ? text : "");
}
}  // namespace

// The initialiser is positional and follows the member order of Settings, so moving a member there
// moves a number here; statincr_given and max_stack_bytes keep their member defaults.
Settings default_settings(word_t header_trace) { return Settings{header_trace, 1000, 10240, 10240, 4096, 1024, 3000}; }

SettingStatus parse_setting(const char* text, bool non_negative_only, word_t* value) {
  const char* p = text;
  int sign = 1;
  if (*p == '-') {
    if (non_negative_only) return SETTING_OUT_OF_RANGE;
    sign = -1;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Checking after each digit keeps v far inside 64 bits. The bound applies before the sign, so
    // -2147483647 is the lowest value accepted.
    if (v > 2147483647) return SETTING_OUT_OF_RANGE;
  }
  if (*p) return SETTING_NOT_NUMERIC;
  *value = static_cast<word_t>(sign * v);
  return SETTING_OK;
}

SettingStatus parse_size_setting(const char* text, uint64_t* bytes) {
  const char* p = text;
  if (*p == '-') return SETTING_OUT_OF_RANGE;
  if (*p == '+') ++p;
  if (*p < '0' || *p > '9') return SETTING_NOT_NUMERIC;
  uint64_t v = 0;
  bool too_big = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // True when v * 10 + digit would pass 64 bits. The scan goes on regardless, so that a bad
    // character further on is still reported as not numeric rather than out of range.
    too_big |= v > (UINT64_MAX - digit) / 10;
    v = v * 10 + digit;
  }
  int shift = 0;
  switch (*p) {
    case 'k':
    case 'K':
      shift = 10;
      ++p;
      break;
    case 'm':
    case 'M':
      shift = 20;
      ++p;
      break;
    case 'g':
    case 'G':
      shift = 30;
      ++p;
      break;
    default: break;
  }
  if (*p) return SETTING_NOT_NUMERIC;
  // The shift must not lose high bits: with K, v may be at most 2^54 - 1. A text of 64K passes and
  // gives 64 << 10 = 65536.
  if (too_big || v == 0 || v > (UINT64_MAX >> shift)) return SETTING_OUT_OF_RANGE;
  *bytes = v << shift;
  return SETTING_OK;
}

bool read_setting(const char* variable, word_t* setting, bool non_negative_only) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return false;
  SettingStatus s = parse_setting(text, non_negative_only, setting);
  if (s != SETTING_OK) setting_error(status_text(s), variable, text);
  return true;
}

void read_environment() {
  noerrbuf_flag = std::getenv("NOERRBUF") != nullptr;
  settings.trace = keyword_int(keyword_trace);
  read_setting("TRACE", &settings.trace, false);
  // Written back through set_keyword_int so that trace_on follows a TRACE value that differs from
  // the header's.
  set_keyword_int(keyword_trace, settings.trace);
  read_setting("COEXPSIZE", &settings.coexpsize, true);
  require_at_least("COEXPSIZE", settings.coexpsize, MIN_STACK_WORDS);
  read_setting("STRSIZE", &settings.strsize, true);
  read_setting("HEAPSIZE", &settings.heapsize, true);
  read_setting("STATSIZE", &settings.statsize, true);
  settings.statincr_given = read_setting("STATINCR", &settings.statincr, true);
  require_at_least("STATINCR", settings.statincr, 1);
  read_setting("MSTKSIZE", &settings.mstksize, true);
  require_at_least("MSTKSIZE", settings.mstksize, MIN_STACK_WORDS);
  const char* core = std::getenv("WRENCORE");
  if (core && *core) {
    fpe_handler_installed = false;
    dump_flag = true;
  }
  if (const char* text = std::getenv("WRUN_MAX_IMAGE"); text && *text) {
    uint64_t bytes;
    SettingStatus s = parse_size_setting(text, &bytes);
    if (s != SETTING_OK) setting_error(status_text(s), "WRUN_MAX_IMAGE", text);
    set_image_limit(bytes);
  }
  if (const char* text = std::getenv(MAX_STACK_VARIABLE); text && *text) {
    SettingStatus s = parse_size_setting(text, &settings.max_stack_bytes);
    if (s != SETTING_OK) setting_error(status_text(s), MAX_STACK_VARIABLE, text);
  }
}
