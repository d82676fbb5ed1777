// Declarations of other subsystems' routines and state that the images,
// traces, keywords and file built-ins use, until their headers are on main.
// pending_io.cpp holds weak stand-ins; the real definitions win at link time.
#pragma once
#include <cstdint>
#include <cstdio>

#include "values/descriptor.h"

// Error state and termination.
extern int16_t error_number;
extern Descriptor error_text;
extern Descriptor error_value;
void run_error(int n, const Descriptor* value);
[[noreturn]] void system_error(const char* message);
[[noreturn]] void exit_program(int status);
FILE* error_stream();

// Fixed objects of static data.
extern addr_t keyword_pos, keyword_random, keyword_subject, keyword_trace, keyword_error;
inline Descriptor& keyword_value(addr_t kw) { return at<KeywordVarBlock>(kw)->value; }
inline word_t keyword_int(addr_t kw) { return static_cast<word_t>(keyword_value(kw).value); }
inline void set_keyword_int(addr_t kw, word_t v) { keyword_value(kw) = Descriptor::of_integer(v); }
inline Descriptor keyword_variable(addr_t kw) { return Descriptor{KeywordVarTag, kw}; }
extern addr_t file_errout, file_input, file_output;
extern Descriptor errout_desc, input_desc;
extern addr_t cset_ascii, cset_all, cset_digits, cset_lcase, cset_ucase;

// Source positions of the loaded program.
int find_line(addr_t position);
const char* find_file(addr_t position);

// String region (values/regions.h cannot yet be included beside
// convert/convert.h: both define the status codes).
int16_t reserve_string(uint32_t n);
addr_t alloc_string(const void* s, uint32_t n);
