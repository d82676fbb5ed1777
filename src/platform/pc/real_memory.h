// The simulated PC's real-mode memory: the first 1 MiB of the image. A
// linear address (segment * 16 + offset) is the image address itself, so a
// string can alias PC memory and a Poke is a plain copy.
#pragma once
#include <cstdint>

#include "values/memory_image.h"

constexpr addr_t INTERRUPT_VECTORS = 0x0;    // 256 far pointers (offset, segment)
constexpr addr_t BIOS_DATA_AREA = 0x400;
constexpr addr_t BIOS_TICK_COUNT = 0x46C;    // double word: timer ticks since midnight
constexpr addr_t TEXT_VIDEO_MEMORY = 0xB8000;
constexpr uint32_t TEXT_VIDEO_BYTES = 0x8000;
constexpr uint16_t BIOS_ROM_SEGMENT = 0xF000;

constexpr addr_t linear_address(uint16_t segment, uint16_t offset) {
  return static_cast<addr_t>(segment) * 16 + offset;
}

// Fills the interrupt vectors, the BIOS data area, a little ROM and the text
// video memory (80 x 25, blank, light grey on black).
void real_memory_init();

// True when bytes [a, a + n) lie in the used part of the image, so that
// reading or writing them cannot fault.
bool image_range_mapped(uint64_t a, uint64_t n);

// Ticks of the 18.2 Hz PC timer since local midnight.
uint32_t timer_ticks_since_midnight();
