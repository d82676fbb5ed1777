// One allocator per kind of Block: alloc_block of the kind's size, then the
// fields a new Block of that kind starts with. None of them collects.
#include <cstring>

#include "values/regions.h"

namespace {
// Only after a reservation of at least bytes, so they fit in 32 bits.
template <class B>
B* new_block(uint32_t type, uint64_t bytes = sizeof(B)) {
  // Callers of a fixed-size kind leave bytes at its default; kinds with a trailing array pass the
  // computed total instead.
  return at<B>(alloc_block(type, static_cast<uint32_t>(bytes)));
}

// Every Descriptor slot needs a valid tag from the start, because heap walks such as check_heap
// read them all up to the Block's end. A count of 0 writes nothing.
void set_null(Descriptor* d, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) d[i] = Descriptor::null();
}
}  // namespace

// The value sits at offset 4 of a Block packed to 4 bytes, so it may not be aligned for a double;
// memcpy copies it without needing alignment.
addr_t alloc_real(double r) {
  auto* b = new_block<RealBlock>(TypeReal);
  std::memcpy(&b->value, &r, sizeof r);
  return addr_of(b);
}

// The size starts at -1 rather than 0 although the set is empty, since bits set later would make a
// stored 0 wrong.
addr_t alloc_cset() {
  auto* b = new_block<CsetBlock>(TypeCset);
  b->size = -1;
  std::memset(b->bits, 0, sizeof b->bits);
  return addr_of(b);
}

addr_t alloc_file(word_t stream, int16_t status, Descriptor name) {
  auto* b = new_block<FileBlock>(TypeFile);
  b->stream = stream;
  b->status = status;
  b->name = name;
  return addr_of(b);
}

// The count passes through uint16_t, so 40000 fields arriving as -25536 still give 40000 slots.
// The total is stored in size because block_size reads it from there for records.
addr_t alloc_record(int16_t nfields, addr_t constructor) {
  uint32_t n = static_cast<uint16_t>(nfields);
  auto* b = new_block<RecordBlock>(TypeRecord, record_block_bytes(n));
  b->size = static_cast<word_t>(record_block_bytes(n));
  b->constructor = Descriptor::of_block(TypeProc, constructor);
  set_null(b->field, n);
  return addr_of(b);
}

addr_t alloc_list(word_t count) {
  auto* b = new_block<ListBlock>(TypeList);
  b->count = count;
  b->first = b->last = Descriptor::null();
  return addr_of(b);
}

// The counters are stored unchecked, so first and used must already fit slots.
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
  set_null(b->bucket, BUCKETS);
  return addr_of(b);
}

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

// The null link leaves the element outside any bucket chain until the caller links it.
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

// This shares the table element layout, but link holds the table itself.
addr_t alloc_table_elem_var(Descriptor table, Descriptor key, word_t hash) {
  auto* b = new_block<TableElemVarBlock>(TypeTableElemVar);
  b->hash = hash;
  b->link = table;
  b->key = key;
  b->value = Descriptor::null();
  return addr_of(b);
}

// Saved values and locals share one array: count 3 and local_count 2 give 5 slots.
addr_t alloc_refresh(addr_t entry, word_t count, word_t local_count) {
  uint32_t n = static_cast<uint32_t>(count + local_count);
  auto* b = new_block<RefreshBlock>(TypeRefresh, refresh_block_bytes(n));
  b->size = static_cast<word_t>(refresh_block_bytes(n));
  b->entry = static_cast<word_t>(entry);
  b->local_count = local_count;
  // Null until the creator fills them, so a collection never sees junk.
  set_null(b->saved, n);
  return addr_of(b);
}
