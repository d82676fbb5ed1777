// Region creation, reservations, the string and Block allocators, the
// allocator of each kind of Block, and the static data area's bump
// allocator.
#include "values/regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "diag/assertions.h"
#include "diag/errors.h"
#include "platform/memory.h"
#include "values/gc_internal.h"

// ---- Region creation, reservations and the string and Block allocators.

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
// Works for any m above zero: round_up(513, 512) is 1024. In 64 bits, sizes near the 32-bit limit
// do not wrap.
constexpr uint64_t round_up(uint64_t n, uint64_t m) { return (n + m - 1) / m * m; }

// Collect for a region when n bytes do not fit; true when they fit after.
bool reserve(Region& r, uint32_t& need, uint64_t n, word_t& counter, int region_code, int16_t error) {
  // Too large for any collection to help, so none is run and need keeps its old value.
  if (n > UINT32_MAX) {  // more than the whole image
    record_error(error);
    return false;
  }
  // Replaces whatever was left of the last reservation instead of adding to it, so one reservation
  // has to cover all allocations up to the next in that region.
  need = static_cast<uint32_t>(n);
#ifdef WRUN_GC_STRESS
  bool collect = true;
#else
  // An exact fit needs no collection.
  bool collect = n > r.free_space();
#endif
  if (collect) {
    ++counter;
    collect_garbage(region_code);
  }
  // Tested again because a collection may not have freed or gained enough.
  if (n > r.free_space()) {
    record_error(error);  // reported by the requester through run_error(0)
    return false;
  }
  return true;
}
}  // namespace

// Rounds up to a multiple of 4: with the break at 0x140000 and 10 bytes of code the result is
// 0x14000C.
uint64_t static_base_for(uint32_t code_size) { return (uint64_t{program_break()} + code_size + 3) & ~uint64_t{3}; }

// Lays out code, static, string and block regions in ascending order, then resets the state that
// belongs to an image.
bool init_regions(uint32_t code_size, uint32_t main_stack_bytes, uint32_t stat_size, uint32_t str_size,
                  uint32_t heap_size) {
  // Read before set_program_break moves the break past the regions.
  code_area_start = program_break();
  uint64_t static_base = static_base_for(code_size);
  uint64_t static_end = static_base + round_up(uint64_t{main_stack_bytes} + stat_size, 512);
  // The static region need not end on a multiple of 64: from 0x14000C, 1000 bytes round to 1024
  // and end at 0x14040C, so strings start at 0x140440. Later bounds stay aligned because their
  // sizes are rounded, which also gives Blocks an aligned base.
  uint64_t string_base = round_up(static_end, 64);
  uint64_t string_end = string_base + round_up(str_size, 64);
  uint64_t block_end = string_end + round_up(heap_size, 64);
  // The ends ascend, so this one test covers every narrowing cast below.
  if (block_end > UINT32_MAX || !set_program_break(block_end)) return false;

  // Base and free pointer coincide, so each region starts out empty.
  static_region = {static_cast<addr_t>(static_base), static_cast<addr_t>(static_base), static_cast<addr_t>(static_end)};
  string_region = {static_cast<addr_t>(string_base), static_cast<addr_t>(string_base), static_cast<addr_t>(string_end)};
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
  // Slot 0 is unused, so at most 9 of the 10 slots can be taken: with 8 in use, one more is
  // accepted and two are refused.
  if (root_slot_count + n >= ROOT_SLOTS) system_error("no free root slot");
  // Cleared because the slots may still hold Descriptors of an earlier guard, which the next
  // collection would take for roots.
  for (int i = 0; i < n; ++i) root_slots[first_ + i] = Descriptor::null();
  root_slot_count += n;
}

Status reserve_string(uint64_t n) {
  return reserve(string_region, string_need, n, collections_string, GC_STRING, 306) ? ST_OK : ST_ERROR;
}

Status reserve_block(uint64_t n) {
  return reserve(block_region, block_need, n, collections_block, GC_BLOCK, 307) ? ST_OK : ST_ERROR;
}

// s must be obtained after the reservation, which may have moved the strings. With s null the
// caller has to write the n bytes itself.
addr_t alloc_string(const void* s, uint32_t n) {
  if (n > string_region.free_space()) {
    system_error("string allocation botch");
    return 0;
  }
  WRUN_ASSERT(n <= string_need);  // within the reservation before it
  // Several allocations can share a reservation: 30 bytes reserved allow 10 and then 20, after
  // which the assertion stops any more.
  string_need -= n;
  addr_t p = string_region.free;
  if (s) std::memmove(at(p), s, n);
  string_region.free += n;
  return p;
}

// May return less than want, even 0: with 60 bytes free, a want of 100 gets 30. The bytes are not
// drawn from string_need.
uint32_t take_string_room(uint32_t want) {
  // Half of the free space at most: the room must not bring the next
  // collection closer than the copy it saves.
  const uint32_t n = std::min(want, string_region.free_space() / 2);
  string_region.free += n;
  return n;
}

// Everything but the type word holds old bytes, so the caller must set the size and all
// Descriptors before the next collection walks the Block.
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

// ---- One allocator per kind of Block: alloc_block of the kind's size, then the
// fields a new Block of that kind starts with. None of them collects.

namespace {
// Only after a reservation of at least bytes, so they fit in 32 bits.
template <class B>
B* new_block(uint32_t type, uint64_t bytes = sizeof(B)) {
  // The pointer is good only until a collection moves the Block, so the allocators hand out image
  // addresses instead.
  return at<B>(alloc_block(type, static_cast<uint32_t>(bytes)));
}

void set_null(Descriptor* d, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) d[i] = Descriptor::null();
}
}  // namespace

addr_t alloc_real(double r) {
  auto* b = new_block<RealBlock>(TypeReal);
  // Copied bytewise, so value need not be aligned for a double.
  std::memcpy(&b->value, &r, sizeof r);
  return addr_of(b);
}

addr_t alloc_cset() {
  auto* b = new_block<CsetBlock>(TypeCset);
  b->size = -1;
  std::memset(b->bits, 0, sizeof b->bits);
  return addr_of(b);
}

// name is passed by value and must be read after the reservation, or it could still point to where
// its string was before a collection. The same goes for Descriptors passed to the allocators
// below.
addr_t alloc_file(word_t stream, int16_t status, Descriptor name) {
  auto* b = new_block<FileBlock>(TypeFile);
  b->stream = stream;
  b->status = status;
  b->name = name;
  return addr_of(b);
}

addr_t alloc_record(int16_t nfields, addr_t constructor) {
  // Going through uint16_t undoes the sign of a large count: 40000 arrives as -25536 and becomes
  // 40000 again.
  uint32_t n = static_cast<uint16_t>(nfields);
  auto* b = new_block<RecordBlock>(TypeRecord, record_block_bytes(n));
  b->size = static_cast<word_t>(record_block_bytes(n));
  b->constructor = Descriptor::of_block(TypeProc, constructor);
  set_null(b->field, n);
  return addr_of(b);
}

// count is stored as given while both ends are null, so the caller still has to attach the element
// Blocks.
addr_t alloc_list(word_t count) {
  auto* b = new_block<ListBlock>(TypeList);
  b->count = count;
  b->first = b->last = Descriptor::null();
  return addr_of(b);
}

// All slots start null, including those that used already counts; the caller fills them.
addr_t alloc_list_elem(word_t slots, word_t first, word_t used) {
  uint32_t n = static_cast<uint32_t>(slots);
  auto* b = new_block<ListElemBlock>(TypeListElem, list_elem_block_bytes(n));
  b->size = static_cast<word_t>(list_elem_block_bytes(n));
  b->slots = slots;
  b->first = first;
  b->used = used;
  b->prev = b->next = Descriptor::null();
  set_null(b->slot, n);
  return addr_of(b);
}

addr_t alloc_table(Descriptor defvalue) {
  auto* b = new_block<TableBlock>(TypeTable);
  b->count = 0;
  b->defvalue = defvalue;
  // A null bucket is an empty chain, the same mark that ends a chain in use.
  set_null(b->bucket, BUCKETS);
  return addr_of(b);
}

// The fields are placeholders: the caller sets the hash number, key and value and links the
// element in.
addr_t alloc_table_elem() {
  auto* b = new_block<TableElemBlock>(TypeTableElem);
  b->hash = 0;
  b->link = b->key = b->value = Descriptor::null();
  return addr_of(b);
}

addr_t alloc_set() {
  auto* b = new_block<SetBlock>(TypeSet);
  b->count = 0;
  set_null(b->bucket, BUCKETS);
  return addr_of(b);
}

// Belongs to no chain until the caller stores its address in a bucket or link.
addr_t alloc_set_elem(Descriptor member, word_t hash) {
  auto* b = new_block<SetElemBlock>(TypeSetElem);
  b->hash = hash;
  b->link = Descriptor::null();
  b->member = member;
  return addr_of(b);
}

addr_t alloc_substr_var(word_t length, word_t position, Descriptor var) {
  auto* b = new_block<SubstrVarBlock>(TypeSubstrVar);
  b->length = length;
  b->position = position;
  b->var = var;
  return addr_of(b);
}

addr_t alloc_table_elem_var(Descriptor table, Descriptor key, word_t hash) {
  auto* b = new_block<TableElemVarBlock>(TypeTableElemVar);
  b->hash = hash;
  // Here link holds the table itself, not a next element.
  b->link = table;
  b->key = key;
  b->value = Descriptor::null();
  return addr_of(b);
}

addr_t alloc_refresh(addr_t entry, word_t count, word_t local_count) {
  // The Block stores only local_count; count follows from its size. With count 3 and local_count
  // 2, five Descriptors add 40 bytes to the fixed part.
  uint32_t n = static_cast<uint32_t>(count + local_count);
  auto* b = new_block<RefreshBlock>(TypeRefresh, refresh_block_bytes(n));
  b->size = static_cast<word_t>(refresh_block_bytes(n));
  b->entry = static_cast<word_t>(entry);
  b->local_count = local_count;
  // Null until the creator fills them, so a collection never sees junk.
  set_null(b->saved, n);
  return addr_of(b);
}

namespace {
// Starts above address 0, which leaves 0 free to mean failure.
addr_t static_data_free = STATIC_DATA_BASE;
}

addr_t static_data_alloc(uint32_t bytes) {
  addr_t a = static_data_try_alloc(bytes);
  if (!a) std::abort();  // a fixed, known amount
  return a;
}

addr_t static_data_try_alloc(uint32_t bytes) {
  // Keeps the free pointer on a multiple of 4: a request for 5 bytes takes 8.
  bytes = (bytes + 3) & ~3u;
  // A refusal changes nothing, so a smaller request may still succeed.
  if (static_data_free + bytes > STATIC_DATA_BASE + STATIC_DATA_SIZE) return 0;
  addr_t a = static_data_free;
  static_data_free += bytes;
  // Callers may count on zeroed bytes, unlike those from alloc_block.
  std::memset(at(a), 0, bytes);
  return a;
}
