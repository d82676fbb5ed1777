// Pool of conversion buffers inside the image. Buffers are not handed out in
// strict LIFO order (a suspended routine in one co-expression may hold one
// while another co-expression runs), so the pool keeps a free list and a
// list of the buffers in use by co-expressions other than the main one. A
// co-expression that is collected while one of its routines is suspended
// never runs that routine's destructors; the buffers it held are taken back
// when the pool runs dry.
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/regions.h"

namespace {
// Each buffer is preceded by its header.
struct BufferHeader {
  addr_t prev, next;  // in-use list (next only on the free list)
  addr_t owner;       // CoexprBlock whose machine stack holds the ConvBuffer; 0: never abandoned
  word_t owner_id;    // its serial number, since a later co-expression may reuse the address
};
constexpr uint32_t HEADER_BYTES = sizeof(BufferHeader);
constexpr uint32_t BUFFER_BYTES = HEADER_BYTES + ((CONV_BUF_LEN + 3) & ~3u);
constexpr int BUFFERS_PER_CHUNK = 8;

addr_t free_list = 0;
addr_t in_use = 0;

BufferHeader* header(addr_t buffer) { return at<BufferHeader>(buffer - HEADER_BYTES); }

void push_free(addr_t b) {
  header(b)->next = free_list;
  free_list = b;
}

void unlink_in_use(addr_t b) {
  BufferHeader* h = header(b);
  if (h->prev) header(h->prev)->next = h->next;
  else in_use = h->next;
  if (h->next) header(h->next)->prev = h->prev;
}

bool coexpr_alive(addr_t c, word_t id) {
  for (addr_t x = coexpr_list; x; x = at<CoexprBlock>(x)->next)
    if (x == c) return at<CoexprBlock>(x)->id == id;
  return false;
}

void reclaim_abandoned() {
  for (addr_t b = in_use; b;) {
    BufferHeader* h = header(b);
    addr_t next = h->next;
    if (h->owner && !coexpr_alive(h->owner, h->owner_id)) {
      unlink_in_use(b);
      push_free(b);
    }
    b = next;
  }
}

// Live co-expressions suspended inside routines can hold any number of
// buffers, so the pool grows one buffer at a time in the static region,
// which fits between its other objects; the static data area serves before
// that region exists and while it waits to grow.
void add_buffers() {
  if (addr_t one = static_alloc_now(BUFFER_BYTES)) {
    push_free(one + HEADER_BYTES);
    return;
  }
  addr_t chunk = static_data_try_alloc(BUFFER_BYTES * BUFFERS_PER_CHUNK);
  if (!chunk) fatal_error(-305, nullptr);
  for (int i = 0; i < BUFFERS_PER_CHUNK; ++i) push_free(chunk + i * BUFFER_BYTES + HEADER_BYTES);
}

addr_t acquire(bool permanent) {
  if (!free_list) reclaim_abandoned();
  if (!free_list) add_buffers();
  addr_t b = free_list;
  BufferHeader* h = header(b);
  free_list = h->next;
  addr_t running = current_coexpr.value;
  bool may_be_abandoned = !permanent && running && running != main_coexpr.value;
  h->owner = may_be_abandoned ? running : 0;
  h->owner_id = may_be_abandoned ? at<CoexprBlock>(running)->id : 0;
  // Only a buffer that may be abandoned needs to be found again.
  if (!may_be_abandoned) return b;
  h->prev = 0;
  h->next = in_use;
  if (in_use) header(in_use)->prev = b;
  in_use = b;
  return b;
}
}  // namespace

void stock_conv_buffers(int count) {
  int available = 0;
  for (addr_t b = free_list; b && available < count; b = header(b)->next) ++available;
  for (; available < count; ++available) {
    addr_t one = static_alloc_now(BUFFER_BYTES);
    if (!one) return;
    push_free(one + HEADER_BYTES);
  }
}

addr_t ConvBuffer::take() { return acquire(false); }
ConvBuffer::ConvBuffer(Permanent) : addr_(acquire(true)) {}

void ConvBuffer::give_back(addr_t b) {
  if (header(b)->owner) unlink_in_use(b);
  push_free(b);
}
