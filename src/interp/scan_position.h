// Putting &pos back when a routine that moved it (move, tab, "=") is
// resumed: run-time error 205 when the subject has meanwhile become too
// short for the saved position. Returns RC_FAIL, the resumed routine's result.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

int16_t restore_scan_position(word_t p);
