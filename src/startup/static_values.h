// Fixed objects in static data: the standard files, the keyword variables
// and csets, and the values start-up gives them.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// KeywordVarBlock.assign holds one of these; the routines themselves belong
// to assignment.
enum KeywordAssign : word_t {
  KEYWORD_ASSIGN_POS = 0,
  KEYWORD_ASSIGN_RANDOM = 1,
  KEYWORD_ASSIGN_SUBJECT = 2,
  KEYWORD_ASSIGN_TRACE = 3,
  KEYWORD_ASSIGN_ERROR = 4,
};
constexpr int KEYWORD_ASSIGN_COUNT = 5;

// KeywordVarBlocks (static data addresses).
extern addr_t keyword_pos, keyword_random, keyword_subject, keyword_trace, keyword_error;
inline Descriptor& keyword_value(addr_t kw) { return at<KeywordVarBlock>(kw)->value; }
// The integer value of &trace, &error, &pos or &random.
inline word_t keyword_int(addr_t kw) { return static_cast<word_t>(keyword_value(kw).value); }
// Whether &trace is not 0, kept by set_keyword_int (the only store into
// &trace) so that every call and return tests one byte.
extern bool trace_on;
inline void set_keyword_int(addr_t kw, word_t v) {
  keyword_value(kw) = Descriptor::of_integer(v);
  if (kw == keyword_trace) trace_on = v != 0;
}
// Keyword variable Descriptor (tag 0xF000000D) of a KeywordVarBlock.
inline Descriptor keyword_variable(addr_t kw) { return Descriptor{KeywordVarTag, kw}; }

// Standard FileBlocks.
extern addr_t file_errout, file_input, file_output;
// Default-file Descriptors (TypeFile) of &errout and &input.
extern Descriptor errout_desc, input_desc;

// Keyword csets (CsetBlocks in static data).
extern addr_t cset_ascii, cset_all, cset_digits, cset_lcase, cset_ucase;

// The two Descriptors in which map remembers its last s2 and s3 (collection roots).
extern Descriptor map_cache_from, map_cache_to;

// Copies len characters into static data and returns a string Descriptor.
Descriptor static_string(const char* s, uint32_t len);
Descriptor static_string(const char* s);

// Fills everything above (and the constant Descriptors of values/descriptor.h).
void init_static_values();
