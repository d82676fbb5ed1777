// Variables: fetching the value a variable designates, storing through any
// variable (plain, substring, table element, keyword), and building
// substrings. Callers pass Descriptors that are variables (test first).
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "values/descriptor.h"
#include "values/status.h"

// *d (a variable) becomes the value it designates. ST_OK, or ST_ERROR with
// the error recorded (the caller reports it with run_error(0, ...)).
Status deref(Descriptor* d);
// deref with the common case, a plain variable, done inline.
inline Status deref_inline(Descriptor* d) {
  if (d->is_trapped()) return deref(d);
  *d = *d->target();
  return ST_OK;
}

// Stores *value through the variable *var. ST_OK, ST_FAILED or ST_ERROR.
Status doasgn(Descriptor* var, Descriptor* value);

// *out = the substring of length n at position i (1-based, valid) of s, the
// string value of v: a plain string when v is a value, a substring trapped
// variable when v is a variable. The caller has reserved room for a
// SubstrVarBlock when v is a variable.
void substring_of(const Descriptor& v, const Descriptor& s, word_t i, word_t n, Descriptor* out);

// Assignment routines of the keyword variables, indexed by
// KeywordVarBlock.assign: &pos, &random, &subject, &trace, &error.
using KeywordAssignRoutine = Status (*)(Descriptor* value);
Status assign_pos(Descriptor* value);
Status assign_random(Descriptor* value);
Status assign_subject(Descriptor* value);
Status assign_trace(Descriptor* value);
Status assign_error(Descriptor* value);
constexpr int KEYWORD_ASSIGN_ROUTINES = 5;
extern const KeywordAssignRoutine keyword_assign_routines[KEYWORD_ASSIGN_ROUTINES];

// ---- Pieces the assignment operators share.

// RC_VALUE for ST_OK; RC_FAIL otherwise, after reporting an ST_ERROR.
RoutineCode assign_status(int16_t status);
// True when *d is a variable; otherwise run-time error 111 (false).
bool require_variable(Descriptor* d);
