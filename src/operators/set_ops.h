// Difference, intersection and union of two sets (slots 1 and 2; result in
// slot 0). Called by the "--", "**" and "++" operators once both operands
// are known to be sets.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

int16_t set_difference(Descriptor* args);
int16_t set_intersection(Descriptor* args);
int16_t set_union(Descriptor* args);
