// Items of other subsystems that storage management uses: the recorded
// error state and the system-error exit of the diagnostics.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

extern int16_t error_number;
extern Descriptor error_value;
void system_error(const char* message);
