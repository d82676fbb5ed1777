// Pool of conversion buffers inside the image. Buffers are not handed out in
// strict LIFO order (a suspended routine in one co-expression may hold one
// while another co-expression runs), so the pool is a free list.
#include "convert/convert.h"

namespace {
constexpr uint32_t BUFFER_BYTES = (CONV_BUF_LEN + 3) & ~3u;
constexpr int BUFFERS_PER_CHUNK = 8;

addr_t free_list = 0;  // each free buffer holds the address of the next in its first word

void add_chunk() {
  addr_t chunk = static_data_alloc(BUFFER_BYTES * BUFFERS_PER_CHUNK);
  for (int i = 0; i < BUFFERS_PER_CHUNK; ++i) {
    addr_t b = chunk + i * BUFFER_BYTES;
    write_word(b, static_cast<word_t>(free_list));
    free_list = b;
  }
}
}  // namespace

ConvBuffer::ConvBuffer() {
  if (free_list == 0) add_chunk();
  addr_ = free_list;
  free_list = static_cast<addr_t>(read_word(addr_));
}

ConvBuffer::~ConvBuffer() {
  write_word(addr_, static_cast<word_t>(free_list));
  free_list = addr_;
}
