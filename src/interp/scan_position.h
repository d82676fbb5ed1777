// Putting &pos back when a routine that moved it (move, tab, "=") is
// resumed: run-time error 205 when the subject has meanwhile become too
// short for the saved position. Returns RC_FAIL, the resumed routine's result.
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "values/memory_image.h"

RoutineCode restore_scan_position(word_t p);
