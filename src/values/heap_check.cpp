// Checks of the collection-stress build: after every collection the free
// space is poisoned, so a Descriptor left pointing at moved data reads
// garbage at once, and every live Block is verified.
#include <cstdio>
#include <cstring>

#include "platform/memory.h"
#include "values/external_refs.h"
#include "values/gc_internal.h"

namespace {
constexpr uint8_t POISON = 0xA5;

bool valid_block_type(uint32_t t) {
  return t <= MAX_TYPE_CODE && block_size_table[t] != NO_BLOCK;
}


bool sound_string(const Descriptor& d) {
  if (!string_region.holds(d.value)) return true;  // strings may alias any memory
  return uint64_t{d.value} + d.length() <= string_region.free;
}

[[noreturn]] void heap_fault(addr_t where, const char* what) {
  char message[96];
  std::snprintf(message, sizeof message, "heap check: %s at %08x", what, where);
  system_error(message);
}
}  // namespace

bool allocated_place(addr_t p) {
  if (block_region.base <= p && p < block_region.free) return true;
  if (code_area_start <= p && p < static_region.end) return true;  // code area, static region
  return STATIC_DATA_BASE <= p && p < STATIC_DATA_BASE + STATIC_DATA_SIZE;
}

void poison_free_space() {
  std::memset(at(string_region.free), POISON, string_region.free_space());
  std::memset(at(block_region.free), POISON, block_region.free_space());
}

void check_heap() {
  addr_t b = block_region.base;
  if (b % alignof(Descriptor) != 0) heap_fault(b, "misaligned block region");
  while (b < block_region.free) {
    uint32_t t = type_word(b);
    if (!valid_block_type(t)) heap_fault(b, "invalid type code");
    uint32_t size = block_size(b, t);
    if (size < 8 || size % 4 != 0 || size > block_region.free - b) heap_fault(b, "invalid block size");
    if (first_desc_table[t] != 0) {
      for (addr_t a = b + first_desc_table[t]; a + 8 <= b + size; a += 8) {
        const Descriptor& d = *at<Descriptor>(a);
        if (d.is_string() ? !sound_string(d) : (d.is_pointer() && !allocated_place(d.value))) {
          heap_fault(a, "stray descriptor");
        }
      }
    }
    b += size;
  }
  if (b != block_region.free) heap_fault(b, "blocks overrun the free pointer");
}
