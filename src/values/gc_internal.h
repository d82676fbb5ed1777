// State and steps shared by the parts of the collector. Not for use outside
// src/values.
#pragma once
#include <cstddef>
#include <cstdint>

#include "diag/errors.h"
#include "startup/program.h"
#include "startup/static_values.h"
#include "values/regions.h"

// Raised in steps of this many bytes by moving the break.
constexpr uint32_t QUALIFIER_STEP = 128;

// The qualifier list: addresses of string Descriptors whose characters lie
// in the string region, kept in the free space of the block region.
struct QualifierList {
  addr_t start = 0;  // block free when the collection began
  addr_t next = 0;   // next free slot
  bool overflow = false;
};
extern QualifierList qualifiers;

inline uint32_t type_word(addr_t block) { return static_cast<uint32_t>(read_word(block)); }
inline void set_type_word(addr_t block, uint32_t w) { write_word(block, static_cast<word_t>(w)); }

// Marking (gc_mark.cpp). Descriptors passed must lie in the image: marking
// threads their addresses through Block type words.
void mark_descriptor(Descriptor* d);
void mark_reachable(Descriptor* d);
void record_qualifier(Descriptor* d);
void sweep_stack(addr_t coexpr);
// Runs the marking work queued by the calls above until none is left.
void finish_marking();

// Roots (collector.cpp): marks every root, in order; roots held outside the
// image are marked through image-resident copies written back by
// restore_root_copies once their values are final.
void mark_roots();
void restore_root_copies();

// Compaction (gc_compact.cpp).
void compact_strings(uint32_t extra);
// Also records the runs of live Blocks and where each goes, for
// compact_blocks and moved_block.
void adjust_pointers(addr_t source, addr_t dest);
// The final address of the Block that was at old when the collection
// began, or 0 when it did not survive; valid once adjust_pointers is done.
addr_t moved_block(addr_t old);
// True when every Block that survived keeps its address.
bool live_blocks_stay();
// About n calls of moved_block follow: many make a table that speeds them.
void expect_moved_block_lookups(size_t n);
void compact_blocks(addr_t source);

// Gives the indexes of tables and sets the new addresses of their Blocks
// and drops those of Blocks that did not survive (hash_chains.cpp).
void relocate_hash_indexes();

// Empties the static allocator's free list (init_regions).
void reset_static_allocator();

// Collection-stress checks (collector.cpp).
void poison_free_space();
void check_heap();

// ---- Items of other subsystems that storage management uses: the recorded
// error state and the system-error exit, and the roots held by the loader
// and the static values (globals, statics, &subject, map's cache).
