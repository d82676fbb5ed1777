// The collector's driver: one full collection, freeing unreachable
// co-expressions, and growing regions by moving the program break. Growth
// always comes from the top of memory: regions above a grown region are
// moved up, after every pointer into them has been given its final value.
#include <algorithm>

#include "interp/coexpr_ops.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "values/gc_internal.h"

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
