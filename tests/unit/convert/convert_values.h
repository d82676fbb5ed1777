// Values for the conversion tests, built in the image's static data, where
// no collection moves or reclaims them.
#pragma once
#include <string_view>

#include "values/descriptor.h"

// Makes sure the image exists (tests that allocate take
// ensure_roomy_regions of runtime_setup.h).
void ensure_image();

Descriptor str(std::string_view s);
Descriptor real(double r);
Descriptor cset(std::string_view members);
Descriptor block_value(uint32_t type);  // a zeroed Block of the given type
std::string_view text(const Descriptor& s);
