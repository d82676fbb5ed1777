// The static region's first-fit allocator and the objects that live there:
// co-expression Blocks with their stacks, activation stack Blocks and
// stream buffers. Nothing here ever moves.
#include <stdio_ext.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "convert/convert.h"
#include "values/gc_internal.h"
#include "values/regions.h"

namespace {
constexpr int COEXPR_CONV_BUFFERS = 8;

// The list starts at a zero-size sentinel in static data, below every chunk.
addr_t sentinel = 0;
addr_t rover = 0;

StaticChunk& chunk(addr_t h) { return *at<StaticChunk>(h); }
addr_t chunk_end(addr_t h) { return h + chunk(h).size * STATIC_UNIT; }

void ensure_sentinel() {
  if (sentinel) return;
  sentinel = static_data_alloc(sizeof(StaticChunk));
  chunk(sentinel) = {sentinel, 0};
  rover = sentinel;
}

void clear_need_if_met(addr_t h) {
  if (uint64_t{chunk(h).size} * STATIC_UNIT >= static_need) static_need = 0;
}

// Static-region buffers handed to streams, so close can give them back.
std::unordered_map<FILE*, addr_t>& stream_buffers() {
  static std::unordered_map<FILE*, addr_t> table;
  return table;
}
}  // namespace

void reset_static_allocator() {
  ensure_sentinel();
  chunk(sentinel) = {sentinel, 0};
  rover = sentinel;
  stream_buffers().clear();
}

namespace {
// First fit on the free list; 0 when no chunk is large enough.
addr_t first_fit(uint32_t units) {
  addr_t prev = rover;
  for (addr_t p = chunk(prev).next;; prev = p, p = chunk(p).next) {
    if (chunk(p).size >= units) {
      if (chunk(p).size == units) {
        chunk(prev).next = chunk(p).next;
      } else {
        chunk(p).size -= units;
        p = chunk_end(p);
        chunk(p).size = units;
      }
      rover = prev;
      return p + sizeof(StaticChunk);
    }
    if (p == rover) return 0;
  }
}

uint64_t more_bytes(uint32_t units) { return uint64_t{(units + 63) / 64 * 64} * STATIC_UNIT; }

// Growth by whole increments that gives room for bytes more.
uint32_t growth_for(uint64_t bytes) {
  // A zero increment would never grow the region; grow by what is asked.
  // Whole units, since the regions above move up by the growth and their
  // Blocks must stay aligned (STATINCR may be any number).
  uint64_t incr = (static_increment ? static_increment : bytes) + STATIC_UNIT - 1;
  incr -= incr % STATIC_UNIT;
  uint64_t need = (bytes / incr + 1) * incr;
  // Growing by a fixed step, one co-expression after another would collect
  // (and sweep every live one) at each creation.
  if (!static_increment_fixed) need = std::max<uint64_t>(need, (static_region.size() / 4 + incr - 1) / incr * incr);
  return need > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(need);
}

// Puts the not yet used top of the region on the free list.
void claim_region_top() {
  if (static_region.end - static_region.free > STATIC_UNIT) {
    addr_t h = static_region.free;
    chunk(h).size = (static_region.end - static_region.free) / STATIC_UNIT;
    static_region.free += chunk(h).size * STATIC_UNIT;
    static_free(h + sizeof(StaticChunk));
  }
}
}  // namespace

addr_t static_alloc(uint32_t n) {
  if (!static_region.base) {
    system_error("malloc: static region not initialized");
    return 0;
  }
  ensure_sentinel();
  uint32_t units = static_units(n);
  for (int pass = 0; pass < 2; ++pass) {
    if (addr_t p = first_fit(units)) return p;
    static_more(units);
  }
  return 0;
}

addr_t static_alloc_now(uint32_t n) {
  if (!static_region.base) return 0;
  ensure_sentinel();
  uint32_t units = static_units(n);
  if (addr_t p = first_fit(units)) return p;
  claim_region_top();
  if (addr_t p = first_fit(units)) return p;
  if (static_need == 0) static_need = growth_for(more_bytes(units));
  return 0;
}

void static_more(uint32_t units) {
  ensure_sentinel();
  uint64_t bytes = more_bytes(units);
  if (static_region.free + bytes > static_region.end) {
    // A growth already asked for (by static_alloc_now) comes on top.
    static_need = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{growth_for(bytes)} + static_need, UINT32_MAX));
    ++collections_static;
    collect_garbage(GC_STATIC);
  }
  claim_region_top();
}

namespace {
// Links the free chunk right after the free chunk left, merged into it
// when the two touch.
void join_free(addr_t left, addr_t right) {
  if (chunk_end(left) == right) {
    chunk(left).size += chunk(right).size;
    chunk(left).next = chunk(right).next;
    clear_need_if_met(left);
  } else {
    chunk(left).next = right;
  }
}
}  // namespace

void static_free(addr_t p) {
  ensure_sentinel();
  addr_t h = p - sizeof(StaticChunk);
  clear_need_if_met(h);
  addr_t q = rover;
  // Find q with q < h < q.next, or the wrap-around point of the circle.
  while (!(h > q && h < chunk(q).next)) {
    if (q >= chunk(q).next && (h > q || h < chunk(q).next)) break;
    q = chunk(q).next;
  }
  join_free(h, chunk(q).next);
  join_free(q, h);
  rover = q;
}

addr_t static_zalloc(uint32_t n, uint32_t size) {
  uint64_t bytes = uint64_t{n} * size;
  if (bytes > UINT32_MAX - 2 * STATIC_UNIT) return 0;
  addr_t p = static_alloc(static_cast<uint32_t>(bytes));
  if (p) std::memset(at(p), 0, bytes);
  return p;
}

addr_t alloc_coexpr() {
  // Routines suspended in the new co-expression will hold conversion
  // buffers: a growth for the Block makes room for them too.
  stock_conv_buffers(COEXPR_CONV_BUFFERS);
  addr_t a = static_alloc(coexpr_size);
  stock_conv_buffers(COEXPR_CONV_BUFFERS);
  if (!a) {
    record_error(305);
    return 0;
  }
  auto* c = at<CoexprBlock>(a);
  // Saved registers start empty, so a collection that meets the Block
  // before its creator has filled it sweeps nothing.
  std::memset(c, 0, sizeof *c);
  c->refresh = Descriptor::null();
  c->type = TypeCoexpr;
  c->activators = 0;
  c->results = 0;
  c->id = ++coexpr_serial;
  c->next = coexpr_list;
  coexpr_list = a;
  return a;
}

addr_t alloc_activation_block() {
  addr_t a = static_alloc(sizeof(ActivationStackBlock));
  if (!a) {
    record_error(305);
    return 0;
  }
  auto* b = at<ActivationStackBlock>(a);
  b->count = 0;
  b->older = 0;
  return a;
}

bool stream_buffer(FILE* stream) {
  if (__fbufsize(stream) != 0) return true;  // has a buffer already, or is unbuffered
  addr_t a = static_region.base ? static_alloc(STREAM_BUFFER_BYTES) : 0;
  if (a) {
    if (setvbuf(stream, reinterpret_cast<char*>(at(a)), _IOFBF, STREAM_BUFFER_BYTES) != 0) {
      static_free(a);
      return false;
    }
    stream_buffers()[stream] = a;
    return true;
  }
  if (static_region.base) {
    errno = ENOMEM;
    return false;
  }
  // Before the regions exist the stream library supplies its own buffer.
  if (setvbuf(stream, nullptr, _IOFBF, STREAM_BUFFER_BYTES) != 0) {
    errno = ENOMEM;
    return false;
  }
  return true;
}

void stream_buffer_release(FILE* stream) {
  auto& table = stream_buffers();
  auto it = table.find(stream);
  if (it == table.end()) return;
  static_free(it->second);
  table.erase(it);
}
