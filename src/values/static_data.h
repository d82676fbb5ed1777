// Bump allocator for the static data area of the image (fixed objects made
// at start-up: procedure and keyword Blocks, constants, boot code). It
// never collects and never frees.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

addr_t static_data_alloc(uint32_t bytes);
// The same, but 0 when the area is full, for the few users whose needs
// grow with the program.
addr_t static_data_try_alloc(uint32_t bytes);
