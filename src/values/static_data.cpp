/*
 * Hands out zeroed pieces by advancing one offset; the aborting form is built on the one that
 * returns 0.
 */
#include "values/static_data.h"

#include <cstdlib>
#include <cstring>

namespace {
addr_t static_data_free = STATIC_DATA_BASE;
}

addr_t static_data_alloc(uint32_t bytes) {
  addr_t a = static_data_try_alloc(bytes);
  if (!a) std::abort();  // a fixed, known amount
  return a;
}

addr_t static_data_try_alloc(uint32_t bytes) {
  // Rounds up to a multiple of 4: 5 becomes 8.
  bytes = (bytes + 3) & ~3u;
  if (static_data_free + bytes > STATIC_DATA_BASE + STATIC_DATA_SIZE) return 0;
  addr_t a = static_data_free;
  static_data_free += bytes;
  std::memset(at(a), 0, bytes);
  return a;
}
