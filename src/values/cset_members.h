// The number of members of a cset: the set bits of its 256-bit map. The
// build assumes no population-count instruction, so the bits are summed in
// 64-bit words with shifts and masks rather than by a library call per word.
#pragma once
#include <cstdint>
#include <cstring>

inline int cset_member_count(const void* bits /* 32 bytes */) {
  uint64_t words[4];
  std::memcpy(words, bits, sizeof words);
  int n = 0;
  for (uint64_t x : words) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    n += int((x * 0x0101010101010101ull) >> 56);
  }
  return n;
}
