// Settings read from the environment once at start-up, and the start-up
// state that later parts read.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

// Implementation setting: the largest main or co-expression stack accepted
// (bytes, or with a K, M or G suffix); above it start-up stops with 316/318.
constexpr const char* MAX_STACK_VARIABLE = "WRUN_MAX_STACK";
constexpr uint32_t DEFAULT_MAX_STACK_BYTES = 65535;  // the 16-bit sizes of the platform

// Settings (their environment variables). The region sizes are bytes;
// the stack sizes are words as read, bytes after load_program's step 7
// (main_stack_bytes of interp/registers.h and coexpr_size of values/regions.h).
struct Settings {
  word_t trace;                                        // TRACE (may be negative)
  word_t coexpsize;                                    // COEXPSIZE, words
  word_t strsize;                                      // STRSIZE
  word_t heapsize;                                     // HEAPSIZE
  word_t statsize;                                     // STATSIZE
  word_t statincr;                                     // STATINCR
  word_t mstksize;                                     // MSTKSIZE, words
  bool statincr_given = false;                         // STATINCR was set: the static region grows by exactly that step
  uint64_t max_stack_bytes = DEFAULT_MAX_STACK_BYTES;  // WRUN_MAX_STACK
};
extern Settings settings;
Settings default_settings(word_t header_trace);

extern bool noerrbuf_flag;  // NOERRBUF present: the error stream is unbuffered
extern bool dump_flag;      // WRENCORE non-empty: dump the block region on error exits

// Time of day in seconds when start-up finished.
extern int32_t start_time;

// Smallest stack sizes that hold a CoexprBlock and a few stack words.
constexpr word_t MIN_STACK_WORDS = 64;

// Start-up error: text, ": ", the variable, "=", its value, cut to 99 characters.
[[noreturn]] void setting_error(const char* text, const char* variable, const char* value);

enum SettingStatus { SETTING_OK, SETTING_OUT_OF_RANGE, SETTING_NOT_NUMERIC };
// Parses a setting's text: optional sign ("-" only when negative values
// are allowed), decimal digits that fit 32 bits, nothing after them.
SettingStatus parse_setting(const char* text, bool non_negative_only, word_t* value);

// Parses a size in bytes: optional "+", decimal digits, an optional K, M or
// G suffix (either case); zero or more than 64 bits is out of range.
SettingStatus parse_size_setting(const char* text, uint64_t* bytes);

// Reads one variable into *setting (unchanged when absent or empty: result
// false); a bad value is a start-up error naming the variable and its value.
bool read_setting(const char* variable, word_t* setting, bool non_negative_only);
// All flags and settings, in their documented order.
void read_environment();
