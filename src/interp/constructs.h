// Constructs the interpreter runs itself, each called by its own
// instruction with the counted form (argument count, slot 0), and the
// scanning-position step of the routines that move &pos. List and record
// construction are declared with the native routines (builtins/routines.h),
// since blocks and start-up reach them too.
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "values/descriptor.h"
#include "values/memory_image.h"

// LIMIT: slot 0 (the limit) becomes the integer limit counter.
RoutineCode limitation(int16_t nargs, Descriptor* args);
// FIELD: slot 1 the record, slot 2 the field number; slot 0 the field variable.
RoutineCode field_reference(int16_t nargs, Descriptor* args);
// SCAN_BEGIN and SCAN_END: generators that install and restore the
// scanning environment.
RoutineCode scan_begin(int16_t nargs, Descriptor* args);
RoutineCode escan(int16_t nargs, Descriptor* args);
// Swaps the current subject and position with the saved pair at env
// (a subject Descriptor, then an integer Descriptor).
void exchange_scan_env(addr_t env);

// Co-expressions: CO_CREATE calls create with the body's first
// instruction; the transfers are instructions of their own.
RoutineCode create(addr_t code, Descriptor* args);

// ---- Putting &pos back when a routine that moved it (move, tab, "=") is
// resumed: run-time error 205 when the subject has meanwhile become too
// short for the saved position. Returns RC_FAIL, the resumed routine's result.

RoutineCode restore_scan_position(word_t p);
