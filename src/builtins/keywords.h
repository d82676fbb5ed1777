// The keyword routine &keywd, the keyword numbers of the wcode format, and
// the texts of the keywords that differ by build or come from the clock.
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "platform/host.h"
#include "values/descriptor.h"

// ---- The keyword routine &keywd and the keyword numbers of the wcode format.

// Keyword numbers as the translator emits them: X(number, name).
// 14 (&fail) and 23 (&null) are translated directly and never reach &keywd.
#define WRUN_KEYWORDS(X) \
  X(1, ascii)            \
  X(2, clock)            \
  X(3, collections)      \
  X(4, cset)             \
  X(5, current)          \
  X(6, date)             \
  X(7, dateline)         \
  X(8, digits)           \
  X(9, error)            \
  X(10, errornumber)     \
  X(11, errortext)       \
  X(12, errorvalue)      \
  X(13, errout)          \
  X(14, fail)            \
  X(15, features)        \
  X(16, file)            \
  X(17, host)            \
  X(18, input)           \
  X(19, lcase)           \
  X(20, level)           \
  X(21, line)            \
  X(22, main)            \
  X(23, null)            \
  X(24, output)          \
  X(25, pos)             \
  X(26, random)          \
  X(27, regions)         \
  X(28, source)          \
  X(29, storage)         \
  X(30, subject)         \
  X(31, time)            \
  X(32, trace)           \
  X(33, ucase)           \
  X(34, version)

enum KeywordNumber : word_t {
#define WRUN_KEYWORD_ENUM(n, name) KW_##name = n,
  WRUN_KEYWORDS(WRUN_KEYWORD_ENUM)
#undef WRUN_KEYWORD_ENUM
};
#define WRUN_KEYWORD_COUNT_ONE(n, name) +1
constexpr word_t KEYWORD_COUNT = 0 WRUN_KEYWORDS(WRUN_KEYWORD_COUNT_ONE);
#undef WRUN_KEYWORD_COUNT_ONE
static_assert(KW_version == KEYWORD_COUNT);  // numbered 1, 2, ... in order

// The keyword routine: slot 0 holds the integer keyword number on entry and
// the result on exit; nargs is 0. Generators (3, 15, 27, 29) suspend through
// interp(GEN_NATIVE, ...). A number it does not handle is a system error.
RoutineCode keywd(int16_t nargs, Descriptor* args);

// ---- Texts of the keywords that differ by build or are formatted from the clock.

// Feature strings of this build, ended by an empty string.
extern const char* const feature_names[];
// Host description of this build.
extern const char* const host_text;
extern const char* const version_text;

// "hh:mm:ss", "yyyy/mm/dd" and the date line ("Saturday, January 16, 1988  3:07 pm").
// Each writes into buf (at least 64 bytes) and returns the length.
int format_clock(const LocalTime& t, char* buf);
int format_date(const LocalTime& t, char* buf);
int format_dateline(const LocalTime& t, char* buf);
