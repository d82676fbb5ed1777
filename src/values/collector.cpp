// The collector's driver: one full collection, its roots, freeing
// unreachable co-expressions, growing regions, the collect() built-in, and
// the heap checks of the collection-stress build.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "interp/coexpr_ops.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "values/gc_internal.h"
#include "values/regions.h"

// ---- The collector's driver: one full collection, freeing unreachable
// co-expressions, and growing regions by moving the program break. Growth
// always comes from the top of memory: regions above a grown region are
// moved up, after every pointer into them has been given its final value.

namespace {
bool break_unmoved() { return program_break() == break_end; }

// Moves the break to qualifier_limit + bytes; the new space lies above
// everything the system uses.
bool raise_break(uint64_t bytes) {
  uint64_t target = uint64_t{qualifier_limit} + bytes;
  if (target > UINT32_MAX || !set_program_break(target)) return false;
  qualifier_limit = static_cast<addr_t>(target);
  break_end = program_break();
  return true;
}

// How much a region grows: enough for twice the reservation in progress, or
// a quarter of its size, beyond what is free; in 64-byte steps, less when
// memory is short, 0 when nothing can be had.
uint32_t grow_region(const Region& r, uint32_t need) {
  if (!break_unmoved()) return 0;
  int64_t want = std::max<int64_t>(2 * int64_t{need}, r.size() / 4);
  int64_t grow = (want - int64_t{r.free_space()} + 63) / 64 * 64;
  for (; grow > 0; grow -= 64) {
    if (raise_break(static_cast<uint64_t>(grow))) return static_cast<uint32_t>(grow);
  }
  return 0;
}

void free_coexprs() {
  if (main_coexpr.value) set_type_word(main_coexpr.value, TypeCoexpr);
  addr_t* link = &coexpr_list;
  while (*link) {
    addr_t c = *link;
    auto* cb = at<CoexprBlock>(c);
    if (type_word(c) == TypeCoexpr) {
      *link = cb->next;
      for (addr_t a = cb->activators; a;) {
        addr_t older = at<ActivationStackBlock>(a)->older;
        static_free(a);
        a = older;
      }
      release_coexpr_context(c);
      static_free(c);
    } else {
      set_type_word(c, TypeCoexpr);
      link = &cb->next;
    }
  }
}

void compact_and_grow(int region) {
  uint32_t grow_static = 0, grow_string = 0, grow_block = 0;
  free_coexprs();
  if (!qualifiers.overflow) {
    if (static_need != 0 && break_unmoved() && raise_break(static_need)) {
      grow_static = static_need;
      static_need = 0;
      static_region.end += grow_static;
    }
    compact_strings(grow_static);
    if (region == GC_STRING) grow_string = grow_region(string_region, string_need);
  }
  adjust_pointers(block_region.base, block_region.base + grow_static + grow_string);
  compact_blocks(block_region.base);
  restore_root_copies();
  if (region == GC_BLOCK) grow_block = grow_region(block_region, block_need);

  uint32_t below_blocks = grow_static + grow_string;
  if (below_blocks > 0) {
    move_bytes(block_region.used(), block_region.base, block_region.base + below_blocks);
    block_region.base += below_blocks;
    block_region.free += below_blocks;
  }
  block_region.end += below_blocks + grow_block;
  if (grow_static > 0) {
    move_bytes(string_region.used(), string_region.base, string_region.base + grow_static);
    string_region.base += grow_static;
    string_region.free += grow_static;
  }
  string_region.end += grow_static + grow_string;
}
}  // namespace

void collect_garbage(int region) {
  ++collections_total;
  if (!stack_top) return;
  ++block_epoch;
  addr_t current = current_coexpr.value;
  if (current) {
    auto* cb = at<CoexprBlock>(current);
    cb->proc_frame = proc_frame;
    cb->expr_frame = expr_frame;
    cb->gen_frame = gen_frame;
    cb->stack_top = stack_top;
  }
  qualifiers = {block_region.free, block_region.free, false};
  mark_roots();
  compact_and_grow(region);
  relocate_hash_indexes();
#ifdef WRUN_GC_STRESS
  check_heap();
  poison_free_space();
#endif
  // Strings could not all be recorded: collect again once compaction has
  // freed enough block space for a longer qualifier list.
  bool freed_room = block_region.free + QUALIFIER_STEP < qualifiers.start;
  if (qualifiers.overflow && (region == GC_STRING || static_need != 0) && freed_room) {
    collect_garbage(region);
  }
}

// ---- The roots of a collection, in their order: the main and the current
// co-expression (their stacks), &subject, map's cache, the recorded error
// value, root_slots, the globals and the statics.

namespace {
// Marking threads Descriptors by their image addresses, so a root held in a
// host variable is marked through a copy in static data and written back
// when its final value is known.
constexpr int MAX_ROOT_COPIES = 16;
static_assert(MAX_ROOT_COPIES >= 5 + ROOT_SLOTS - 1);  // as mark_roots takes them
Descriptor* host_roots[MAX_ROOT_COPIES];
int root_copy_count = 0;
addr_t root_copy_area = 0;

Descriptor* image_copy(Descriptor* host) {
  if (!root_copy_area) root_copy_area = static_data_alloc(sizeof(Descriptor) * MAX_ROOT_COPIES);
  Descriptor* copy = at<Descriptor>(root_copy_area) + root_copy_count;
  host_roots[root_copy_count++] = host;
  *copy = *host;
  return copy;
}

void mark_range(addr_t first, word_t count) {
  for (word_t i = 0; i < count; ++i) mark_descriptor(at<Descriptor>(first + 8 * static_cast<addr_t>(i)));
}
}  // namespace

void mark_roots() {
  root_copy_count = 0;
  mark_reachable(image_copy(&main_coexpr));
  mark_reachable(image_copy(&current_coexpr));
  if (keyword_subject) record_qualifier(&keyword_value(keyword_subject));
  mark_descriptor(image_copy(&map_cache_from));
  mark_descriptor(image_copy(&map_cache_to));
  mark_descriptor(image_copy(&error_value));
  for (int i = 1; i <= root_slot_count && i < ROOT_SLOTS; ++i) mark_descriptor(image_copy(&root_slots[i]));
  if (program.globals) mark_range(program.globals, program.global_count);
  if (program.statics) mark_range(program.statics, program.static_count);
  finish_marking();
}

void restore_root_copies() {
  const Descriptor* copy = at<Descriptor>(root_copy_area);
  for (int i = 0; i < root_copy_count; ++i) *host_roots[i] = copy[i];
  root_copy_count = 0;
}

// ---- collect(): a collection with no region asking for space.

RoutineCode bi_collect(Descriptor* args) {
  collect_garbage(GC_EXPLICIT);
  args[0] = Descriptor::null();
  return RC_VALUE;
}

// ---- Checks of the collection-stress build: after every collection the free
// space is poisoned, so a Descriptor left pointing at moved data reads
// garbage at once, and every live Block is verified.

namespace {
constexpr uint8_t POISON = 0xA5;

bool valid_block_type(uint32_t t) { return t <= MAX_TYPE_CODE && block_size_table[t] != NO_BLOCK; }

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
