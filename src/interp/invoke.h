// Invocation: preparing a CALL, and the variables that must not escape a
// procedure or co-expression.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// Results of prepare_call.
constexpr int16_t INV_FIXED = 201;    // call the built-in's entry with the fixed form
constexpr int16_t INV_FAILED = 202;   // the call fails
constexpr int16_t INV_DONE = 203;     // a procedure was entered, or the result is in slot 0
constexpr int16_t INV_VARARGS = 204;  // call the built-in's entry with the counted form

// The callee is the Descriptor n places below the top (stack_top), the
// arguments the n above it. *args gets slot 0, *count the argument count
// for the built-in forms.
int16_t prepare_call(int16_t n, addr_t* args, int16_t* count);

// A variable designating a slot of the running co-expression's stack (up to
// stack_top, which must be current) is replaced by its value, as it is about
// to be discarded or copied. ST_OK or ST_ERROR.
int16_t deref_escaping(Descriptor* d);
