// Pieces the assignment operators share.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// RC_VALUE for ST_OK; RC_FAIL otherwise, after reporting an ST_ERROR.
int16_t assign_status(int16_t status);
// True when *d is a variable; otherwise run-time error 111 (false).
bool require_variable(Descriptor* d);
