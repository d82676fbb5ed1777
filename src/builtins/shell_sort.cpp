/*
 * Sorts items whose byte size is known only at run time, exchanging them in place byte by byte.
 */
#include "builtins/shell_sort.h"

#include <cstdint>
#include <utility>

void shell_sort(void* base, long n, size_t size, ItemCompare compare) {
  uint8_t* b = static_cast<uint8_t*>(base);
  auto item = [&](long k) { return b + k * static_cast<long>(size); };
  long h = 1;
  while (h <= n) h = 3 * h + 1;
  // With n = 10, h stopped at 13, so the gaps are 4, then 1.
  for (h /= 3; h > 0; h /= 3)
    for (long i = h; i < n; ++i)
      for (long j = i - h; j >= 0 && compare(item(j), item(j + h)) > 0; j -= h)
        for (size_t k = 0; k < size; ++k) std::swap(item(j)[k], item(j + h)[k]);
}
