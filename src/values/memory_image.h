// The 32-bit memory image: every address a Wren program can reach is a byte
// offset into one reserved range. These helpers are the only way C++ code
// turns an image address into a host pointer and back.
#pragma once
#include <cstdint>
#include <cstring>

using addr_t = uint32_t;  // byte offset into the image; 0 is null
using word_t = int32_t;   // a signed 32-bit word of the image

// Start of the reserved range; set once by image_reserve (platform/memory.h).
extern uint8_t* image_base;

// Layout of the low part of the image.
constexpr addr_t REAL_MODE_END = 0x100000;  // simulated PC memory below this
constexpr addr_t STATIC_DATA_BASE = REAL_MODE_END;
constexpr addr_t STATIC_DATA_SIZE = 0x40000;  // built-in blocks, keyword blocks, constants
constexpr addr_t PROGRAM_BREAK_START = STATIC_DATA_BASE + STATIC_DATA_SIZE;

template <class T = uint8_t>
inline T* at(addr_t a) {
  return reinterpret_cast<T*>(image_base + a);
}

inline addr_t addr_of(const void* p) { return static_cast<addr_t>(static_cast<const uint8_t*>(p) - image_base); }

// Words in the loaded code area may be unaligned. Stores go through typed
// unaligned lvalues rather than memcpy: a byte-wise store could alias
// image_base itself, which would make the compiler reload it after every
// push on the interpreter stack.
// (typedef: clang lowers the alignment only through a typedef.)
typedef word_t unaligned_word __attribute__((aligned(1)));
typedef uint16_t unaligned_half __attribute__((aligned(1)));
inline word_t read_word(addr_t a) {
  word_t w;
  std::memcpy(&w, image_base + a, sizeof w);
  return w;
}
inline void write_word(addr_t a, word_t w) { *reinterpret_cast<unaligned_word*>(image_base + a) = w; }
inline uint16_t read_half(addr_t a) {
  uint16_t h;
  std::memcpy(&h, image_base + a, sizeof h);
  return h;
}
inline void write_half(addr_t a, uint16_t h) { *reinterpret_cast<unaligned_half*>(image_base + a) = h; }
