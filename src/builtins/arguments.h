// Argument conversions and report-and-fail helpers of the built-ins, the
// operators and the interpreter-run routines. Each helper that returns
// false (or RC_FAIL) has reported its error already: the routine fails.
#pragma once
#include <cstdint>

#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/descriptor.h"
#include "values/status.h"

// ---- Reporting -----------------------------------------------------------------
// Reports the error already recorded (a reservation, conversion or
// dereference returned ST_ERROR) and fails.
inline RoutineCode fail_recorded_error() {
  run_error(0, nullptr);
  return RC_FAIL;
}
// Reports error n with offending value *value (n < 0: without) and fails.
inline RoutineCode fail_with_error(int n, const Descriptor* value) {
  run_error(n, value);
  return RC_FAIL;
}
// Suspends the value in *result_slot (a routine's slot 0): RC_RESUME when
// the routine is resumed, otherwise the unwind code it must return.
inline RoutineCode suspend(Descriptor* result_slot) {
  return static_cast<RoutineCode>(interp(GEN_NATIVE, result_slot));
}
// True unless status is ST_ERROR, which is reported (false).
inline bool ok_or_report(int16_t status) {
  if (status != ST_ERROR) return true;
  run_error(0, nullptr);
  return false;
}

// ---- Reservations ----------------------------------------------------------------
// Reserve, or report the recorded error (306 or 307). Sizes are 64-bit, as
// for reserve_string and reserve_block.
bool reserve_string_or_report(uint64_t n);
bool reserve_block_or_report(uint64_t n);
// Slot 0 becomes a new string of the n characters at s: RC_VALUE, or
// RC_FAIL after reporting the allocator's error.
RoutineCode string_result(Descriptor* args, const char* s, uint32_t n);
// *d, a string that conv_string made in a ConvBuffer (CV_NEW), is copied
// into the string region, since the buffer ends with the routine. False
// after reporting the allocator's error.
bool keep_converted_string(Descriptor* d);

// ---- Conversions -----------------------------------------------------------------
// *d (any value) converted to an integer, or error 101 with *d.
bool convert_integer_arg(Descriptor* d, word_t* out);
inline bool integer_arg(Descriptor* d, word_t* out) {
  if (d->is_integer()) {
    *out = d->integer();
    return true;
  }
  return convert_integer_arg(d, out);
}
// The same, with null standing for def. Inline for a null or an integer.
bool convert_integer_arg_or(Descriptor* d, word_t* out, word_t def);
inline bool integer_arg_or(Descriptor* d, word_t* out, word_t def) {
  if (d->is_null()) {
    *out = def;
    return true;
  }
  if (d->is_integer()) {
    *out = d->integer();
    return true;
  }
  return convert_integer_arg_or(d, out, def);
}
// *d converted to a string (error 103 with *d).
bool string_arg(Descriptor* d, ConvBuffer& buf);
// *d converted to a string (error 103 with *d) and then to terminated text
// for the platform (string-region errors).
bool text_arg(Descriptor* d, ConvBuffer& string_buf, ConvBuffer& text_buf);
// The characters of a text argument (its length counts the NUL).
inline const char* text_of(const Descriptor& d) { return reinterpret_cast<const char*>(d.char_ptr()); }
// A variable *d replaced by its value (a value stays as it is), or the
// dereference's error reported.
bool deref_or_report(Descriptor* d);
