// Storage regions and allocation.
//
// Above the loaded code lie three regions: static (first-fit allocator,
// never moved: co-expression stacks, activation blocks, stream buffers),
// string (bump allocation, compacted) and block (bump allocation of Blocks,
// compacted). Every operation reserves the total it will allocate in a
// region first; only a reservation may collect, the allocators never do.
// Descriptors needed across a reservation must be on an interpreter stack,
// in argument slots, globals, keyword variables or root_slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "values/descriptor.h"
#include "values/memory_image.h"
#include "values/status.h"

// ---- Region state -----------------------------------------------------------
struct Region {
  addr_t base = 0;
  addr_t free = 0;  // next free byte (static: everything below is allocated or on the free list)
  addr_t end = 0;

  uint32_t free_space() const { return end - free; }
  uint32_t size() const { return end - base; }
  uint32_t used() const { return free - base; }
  bool holds(addr_t p) const { return base <= p && p < end; }
};
extern Region static_region, string_region, block_region;
extern addr_t code_area_start;  // the code area runs from here to static_region.base

// Byte count of the reservation in progress, decreased by each allocation.
extern uint32_t string_need, block_need;
// Bytes the static region should grow by at the next collection (0: none).
extern uint32_t static_need;
// The program break as last set by this system; regions grow only while the
// actual break still equals it.
extern addr_t break_end;
// Top of the space the collector's qualifier list may use (above block end).
extern addr_t qualifier_limit;

// Settings read at start-up, in bytes (STATINCR, COEXPSIZE x 4).
extern uint32_t static_increment;
// STATINCR was given: the static region grows by whole increments only.
// Otherwise it grows by at least a quarter of its size.
extern bool static_increment_fixed;
extern uint32_t coexpr_size;

// Co-expression Blocks except the main one, newest first (linked by next).
extern addr_t coexpr_list;
extern word_t coexpr_serial;  // last serial number handed out; 1 = main

// Collection counters.
extern word_t collections_total, collections_static, collections_string, collections_block;
// Changes whenever Blocks may have moved or been freed (each collection, each
// new image) and never repeats: a host-side index keyed by Block addresses
// is valid only while it stays the same, unless the collector relocates it.
extern uint64_t block_epoch;

// Temporary roots: slots 1..root_slot_count are marked (slot 0 is unused).
// Routines take them through a RootSlots guard.
constexpr int ROOT_SLOTS = 10;
extern Descriptor root_slots[ROOT_SLOTS];
extern int root_slot_count;

// The next n root slots, null at first, while the guard lives. Guards nest
// and give back exactly what they took, last taken first, so the roots of
// a caller survive whatever its callees take.
class RootSlots {
 public:
  explicit RootSlots(int n);
  ~RootSlots() {
    WRUN_ASSERT(root_slot_count == first_ + n_ - 1);  // taken and given back in order
    root_slot_count = first_ - 1;
  }
  RootSlots(const RootSlots&) = delete;
  RootSlots& operator=(const RootSlots&) = delete;

  Descriptor& operator[](int i) const {
    WRUN_ASSERT(0 <= i && i < n_);
    return root_slots[first_ + i];
  }

 private:
  int first_;
  int n_;
};

// ---- Creation -----------------------------------------------------------------
// Places the code area at the current break and the regions above it, and
// moves the break to the block end. False when memory cannot be obtained
// (the caller reports "insufficient memory").
// Where init_regions will start the static region after code_size bytes of
// code at the program break.
uint64_t static_base_for(uint32_t code_size);
bool init_regions(uint32_t code_size, uint32_t main_stack_bytes, uint32_t stat_size, uint32_t str_size,
                  uint32_t heap_size);

// ---- Reservation and allocation ------------------------------------------------
// ST_OK, or ST_ERROR with error 306 / 307 recorded (no offending value).
// Sizes are 64-bit so that one computed from a huge count cannot wrap to a
// small reservation; beyond 32 bits it never fits.
Status reserve_string(uint64_t n);
Status reserve_block(uint64_t n);

// n bytes at the string free pointer, copied from s unless s is null.
addr_t alloc_string(const void* s, uint32_t n);
// A Block of n bytes with its type word set; the rest is left as it was.
addr_t alloc_block(uint32_t type, uint32_t n);

// reserve_block(n) and alloc_block(type, n) in one step when the Block fits
// without a collection, for the hot paths; else 0, and the caller goes the
// usual way. The checking builds always go the usual way (the stress build
// collects at every reservation).
inline addr_t alloc_block_if_room(uint32_t type, uint32_t n) {
#ifdef WRUN_CHECKED
  (void)type, (void)n;
  return 0;
#else
  if (n > block_region.free_space()) return 0;
  block_need = 0;  // the reservation, used up at once
  addr_t b = block_region.free;
  block_region.free += n;
  write_word(b, static_cast<word_t>(type));
  return b;
#endif
}

// A real Block holding r when it fits without a collection, else 0 (as
// alloc_block_if_room).
inline addr_t alloc_real_if_room(double r) {
  const addr_t b = alloc_block_if_room(TypeReal, sizeof(RealBlock));
  if (b) std::memcpy(at(b + offsetof(RealBlock, value)), &r, sizeof r);
  return b;
}

// Whether n real Blocks fit without a collection, as n calls of
// alloc_real_if_room in a row would each find (never in the checking builds).
inline bool reals_fit(uint32_t n) {
#ifdef WRUN_CHECKED
  (void)n;
  return false;
#else
  return uint64_t{n} * sizeof(RealBlock) <= block_region.free_space();
#endif
}

// n real Blocks in a row holding values, as n calls of alloc_real_if_room
// would make them, where reals_fit(n): the first's address.
inline addr_t alloc_reals(const double* values, uint32_t n) {
  WRUN_ASSERT(reals_fit(n));
  const addr_t first = block_region.free;
  block_region.free += n * static_cast<uint32_t>(sizeof(RealBlock));
  block_need = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const addr_t b = first + i * static_cast<uint32_t>(sizeof(RealBlock));
    write_word(b, static_cast<word_t>(TypeReal));
    std::memcpy(at(b + offsetof(RealBlock, value)), &values[i], sizeof values[i]);
  }
  return first;
}

// Up to want bytes at the string free pointer, from free space that needs
// no collection: room for a string that will probably grow there,
// unreferenced until it is written. Returns how many bytes were taken.
uint32_t take_string_room(uint32_t want);

addr_t alloc_real(double r);
addr_t alloc_cset();
addr_t alloc_file(word_t stream, int16_t status, Descriptor name);
addr_t alloc_record(int16_t nfields, addr_t constructor);
addr_t alloc_list(word_t count);
addr_t alloc_list_elem(word_t slots, word_t first, word_t used);
addr_t alloc_table(Descriptor defvalue);
addr_t alloc_table_elem();
addr_t alloc_set();
addr_t alloc_set_elem(Descriptor member, word_t hash);
addr_t alloc_substr_var(word_t length, word_t position, Descriptor var);
addr_t alloc_table_elem_var(Descriptor table, Descriptor key, word_t hash);
// Room for count + local_count saved Descriptors; the caller fills them.
addr_t alloc_refresh(addr_t entry, word_t count, word_t local_count);

// Sizes of the variable-size Blocks, in 64 bits (for the reservation).
constexpr uint64_t record_block_bytes(uint32_t nfields) { return RECORD_FIXED + 8ull * nfields; }
constexpr uint64_t list_elem_block_bytes(uint32_t slots) { return LIST_ELEM_FIXED + 8ull * slots; }
constexpr uint64_t refresh_block_bytes(uint32_t ndescs) { return REFRESH_FIXED + 8ull * ndescs; }

// Static region objects; null with error 305 recorded when space is short.
addr_t alloc_coexpr();
addr_t alloc_activation_block();

// ---- Static region allocator ---------------------------------------------------
// First fit over a circular, address-ordered free list of 8-byte units.
struct StaticChunk {
  addr_t next;    // next free chunk
  uint32_t size;  // in 8-byte units, header included
};
constexpr uint32_t STATIC_UNIT = 8;

addr_t static_alloc(uint32_t n);  // null when it cannot be met
// Never collects: null when the region has no room now, and the next
// collection is asked to grow it.
addr_t static_alloc_now(uint32_t n);
void static_free(addr_t p);
void static_more(uint32_t units);                 // may collect for the static region
addr_t static_zalloc(uint32_t n, uint32_t size);  // zero-filled
// Units a request of n bytes takes, header included.
constexpr uint32_t static_units(uint32_t n) { return (n + 7) / 8 + 1; }

// Attaches a 512-byte buffer to a stream that has none; false (errno ENOMEM)
// when no buffer can be had. stream_buffer_release gives a stream's static
// buffer back, once the stream no longer uses it (detached or closing).
constexpr uint32_t STREAM_BUFFER_BYTES = 512;
bool stream_buffer(FILE* stream);
void stream_buffer_release(FILE* stream);

// ---- Figures for the keywords --------------------------------------------------
// All collections, then those for the static, string and block regions.
void collection_counts(word_t out[4]);
// end - base of the static, string and block regions.
void region_sizes(word_t out[3]);
// free - base of the static, string and block regions.
void storage_in_use(word_t out[3]);

// ---- Collection (collector.cpp) ---------------------------------------------
// Region codes: why a collection runs and which region may grow.
constexpr int GC_EXPLICIT = 0, GC_BLOCK = 1, GC_STRING = 2, GC_STATIC = 3;
void collect_garbage(int region);
// Copies n bytes, correctly for overlapping ranges.
void move_bytes(uint32_t n, addr_t from, addr_t to);

// ---- Bump allocator for the static data area of the image (fixed objects made
// at start-up: procedure and keyword Blocks, constants, boot code). It
// never collects and never frees.

addr_t static_data_alloc(uint32_t bytes);
// The same, but 0 when the area is full, for the few users whose needs
// grow with the program.
addr_t static_data_try_alloc(uint32_t bytes);
