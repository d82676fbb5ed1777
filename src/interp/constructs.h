// Constructs the interpreter runs itself, each called by its own
// instruction with the counted form (argument count, slot 0). List and
// record construction are declared with the native routines
// (builtins/routines.h), since blocks and start-up reach them too.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// LIMIT: slot 0 (the limit) becomes the integer limit counter.
int16_t limitation(int16_t nargs, Descriptor* args);
// FIELD: slot 1 the record, slot 2 the field number; slot 0 the field variable.
int16_t field_reference(int16_t nargs, Descriptor* args);
// SCAN_BEGIN and SCAN_END: generators that install and restore the
// scanning environment.
int16_t scan_begin(int16_t nargs, Descriptor* args);
int16_t escan(int16_t nargs, Descriptor* args);
// Swaps the current subject and position with the saved pair at env
// (a subject Descriptor, then an integer Descriptor).
void exchange_scan_env(addr_t env);

// Co-expressions: CO_CREATE calls create with the body's first
// instruction; the transfers are instructions of their own.
int16_t create(addr_t code, Descriptor* args);
