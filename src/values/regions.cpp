// Region creation, reservations and the string and Block allocators.
#include "values/regions.h"

#include <cstring>

#include "diag/assertions.h"
#include "diag/errors.h"
#include "platform/memory.h"
#include "values/external_refs.h"
#include "values/gc_internal.h"

Region static_region, string_region, block_region;
addr_t code_area_start = 0;
uint32_t string_need = 0, block_need = 0, static_need = 0;
addr_t break_end = 0;
addr_t qualifier_limit = 0;
uint32_t static_increment = 1024;
bool static_increment_fixed = false;
uint32_t coexpr_size = 4000;
addr_t coexpr_list = 0;
word_t coexpr_serial = 1;
word_t collections_total = 0, collections_static = 0, collections_string = 0, collections_block = 0;
uint64_t block_epoch = 0;
Descriptor root_slots[ROOT_SLOTS];
int root_slot_count = 0;

namespace {
constexpr uint64_t round_up(uint64_t n, uint64_t m) { return (n + m - 1) / m * m; }

// Collect for a region when n bytes do not fit; true when they fit after.
bool reserve(Region& r, uint32_t& need, uint64_t n, word_t& counter, int region_code, int16_t error) {
  if (n > UINT32_MAX) {  // more than the whole image
    record_error(error);
    return false;
  }
  need = static_cast<uint32_t>(n);
#ifdef WRUN_GC_STRESS
  bool collect = true;
#else
  bool collect = n > r.free_space();
#endif
  if (collect) {
    ++counter;
    collect_garbage(region_code);
  }
  if (n > r.free_space()) {
    record_error(error);  // reported by the requester through run_error(0)
    return false;
  }
  return true;
}
}  // namespace

bool init_regions(uint32_t code_size, uint32_t main_stack_bytes, uint32_t stat_size, uint32_t str_size,
                  uint32_t heap_size) {
  code_area_start = program_break();
  uint64_t static_base = (uint64_t{code_area_start} + code_size + 3) & ~uint64_t{3};
  uint64_t static_end = static_base + round_up(uint64_t{main_stack_bytes} + stat_size, 512);
  uint64_t string_base = round_up(static_end, 64);
  uint64_t string_end = string_base + round_up(str_size, 64);
  uint64_t block_end = string_end + round_up(heap_size, 64);
  if (block_end > UINT32_MAX || !set_program_break(block_end)) return false;

  static_region = {static_cast<addr_t>(static_base), static_cast<addr_t>(static_base),
                   static_cast<addr_t>(static_end)};
  string_region = {static_cast<addr_t>(string_base), static_cast<addr_t>(string_base),
                   static_cast<addr_t>(string_end)};
  block_region = {static_cast<addr_t>(string_end), static_cast<addr_t>(string_end), static_cast<addr_t>(block_end)};
  qualifier_limit = block_region.end;
  break_end = program_break();
  string_need = block_need = static_need = 0;
  coexpr_list = 0;
  coexpr_serial = 1;
  collections_total = collections_static = collections_string = collections_block = 0;
  ++block_epoch;
  root_slot_count = 0;
  reset_static_allocator();
  return true;
}

RootSlots::RootSlots(int n) : first_(root_slot_count + 1), n_(n) {
  if (root_slot_count + n >= ROOT_SLOTS) system_error("no free root slot");
  for (int i = 0; i < n; ++i) root_slots[first_ + i] = Descriptor::null();
  root_slot_count += n;
}

Status reserve_string(uint64_t n) {
  return reserve(string_region, string_need, n, collections_string, GC_STRING, 306) ? ST_OK : ST_ERROR;
}

Status reserve_block(uint64_t n) {
  return reserve(block_region, block_need, n, collections_block, GC_BLOCK, 307) ? ST_OK : ST_ERROR;
}

addr_t alloc_string(const void* s, uint32_t n) {
  if (n > string_region.free_space()) {
    system_error("string allocation botch");
    return 0;
  }
  WRUN_ASSERT(n <= string_need);  // within the reservation before it
  string_need -= n;
  addr_t p = string_region.free;
  if (s) std::memmove(at(p), s, n);
  string_region.free += n;
  return p;
}

addr_t alloc_block(uint32_t type, uint32_t n) {
  if (n > block_region.free_space()) {
    system_error("block allocation botch");
    return 0;
  }
  WRUN_ASSERT(n <= block_need);  // within the reservation before it
  block_need -= n;
  addr_t b = block_region.free;
  block_region.free += n;
  write_word(b, static_cast<word_t>(type));
  return b;
}

// ---- Figures for the keywords ----------------------------------------------------
void collection_counts(word_t out[4]) {
  out[0] = collections_total;
  out[1] = collections_static;
  out[2] = collections_string;
  out[3] = collections_block;
}

void region_sizes(word_t out[3]) {
  out[0] = static_cast<word_t>(static_region.size());
  out[1] = static_cast<word_t>(string_region.size());
  out[2] = static_cast<word_t>(block_region.size());
}

void storage_in_use(word_t out[3]) {
  out[0] = static_cast<word_t>(static_region.used());
  out[1] = static_cast<word_t>(string_region.used());
  out[2] = static_cast<word_t>(block_region.used());
}
