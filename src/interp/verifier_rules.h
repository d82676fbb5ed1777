// What the two code verifiers share: the rules of each opcode and bitmaps
// over the code part. Internal to src/interp/verifier.cpp and
// fast_verifier.cpp.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "builtins/routines.h"
#include "interp/opcodes.h"

namespace verifier_rules {

// Descriptors an operator opcode takes (its result slot and the operands a
// program writes); 0 for other opcodes.
constexpr std::array<int8_t, MAX_OPCODE + 1> operator_pops = [] {
  std::array<int8_t, MAX_OPCODE + 1> t{};
#define WRUN_OPERATOR_POPS(mnemonic, routine, symbol, params, statics) \
  t[OP_##mnemonic] = int8_t(1 + (params) - ((statics) < 0 ? 1 : 0));
  WRUN_OPERATORS(WRUN_OPERATOR_POPS)
#undef WRUN_OPERATOR_POPS
  return t;
}();

constexpr uint32_t WORD_MAX_COUNT = 32767;  // counts are passed on in 16 bits

// What bounds an instruction's first operand, when it is an index or count.
enum Bound : uint8_t { NO_BOUND, ARGUMENT, LOCAL, GLOBAL, STATIC, FIELD, COUNT, BOUND_KINDS };
constexpr const char* bound_names[BOUND_KINDS] = {nullptr, "argument", "local", "global", "static", "field", "count"};

// Everything the walk needs of one opcode, in one entry of 8 bytes (an
// index is then a shift).
struct alignas(8) Rule {
  uint8_t length = 0;  // 0: not an instruction of a file
  uint8_t pops = 0;    // plus the count operand when count_pops
  uint8_t pushes = 0;
  bool count_pops = false;
  bool simple = false;          // no frame change, no other operand check, falls through
  bool other_operands = false;  // checked by check_operands
  Bound bound = NO_BOUND;
};

inline std::array<Rule, MAX_OPCODE + 1> make_rules() {
  std::array<Rule, MAX_OPCODE + 1> t{};
  for (int op = 0; op <= MAX_OPCODE; ++op) {
    Rule& r = t[op];
    r.length = uint8_t(instruction_length(op));
    if (!r.length) continue;
    if (op <= OPERATOR_COUNT) {
      r.pops = uint8_t(operator_pops[op]);
      r.pushes = 1;
      r.simple = true;
      continue;
    }
    const StackEffect e = stack_effects[op];
    if (!e.in_file) {
      r.length = 0;  // refused where it is reached
      continue;
    }
    r.count_pops = e.pops == POPS_COUNT;
    r.pops = uint8_t(r.count_pops ? 1 : e.pops);
    r.pushes = uint8_t(e.pushes);
    switch (op) {
      case OP_ARG_VAR: r.bound = ARGUMENT; break;
      case OP_LOCAL_VAR: r.bound = LOCAL; break;
      case OP_GLOBAL_VAR_N: r.bound = GLOBAL; break;
      case OP_STATIC_VAR_N: r.bound = STATIC; break;
      case OP_FIELD: r.bound = FIELD; break;
      case OP_CALL:
      case OP_MAKE_LIST: r.bound = COUNT; break;
      default: break;
    }
    const bool other_operands =
        op == OP_KEYWORD || op == OP_PUSH_STR_REL || op == OP_PUSH_CSET_REL || op == OP_PUSH_REAL_REL;
    r.other_operands = other_operands;
    r.simple = e.frame == FrameUse::None && e.flow == Flow::Next && !e.procedure_only && !other_operands;
  }
  return t;
}

inline uint32_t get_word(std::span<const uint8_t> b, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

// One bit per unit of 2^Shift code bytes, in 64-bit words (bit u of word
// u / 64 for unit u). Offsets are in bytes; a range's units are those that
// hold any of its bytes, exact for ranges of whole units.
template <unsigned Shift>
class BasicBits {
 public:
  explicit BasicBits(size_t n) : words_((n >> Shift) / 64 + 2, 0) {}  // a word to spare for short ranges
  bool test(uint32_t k) const { return unit_set(k >> Shift); }
  void set(uint32_t k) { words_[(k >> Shift) / 64] |= uint64_t(1) << ((k >> Shift) % 64); }
  // The first byte of a set unit at or after k (k itself when its unit is
  // set), or n when none is below n.
  uint32_t next_set(uint32_t k, uint32_t n) const {
    const uint32_t units = uint32_t((uint64_t(n) + (1u << Shift) - 1) >> Shift);
    for (uint32_t u = k >> Shift, w = u / 64; u < units; w = u / 64) {
      const uint64_t rest = words_[w] >> (u % 64);
      if (rest) return std::min(n, std::max(k, (u + uint32_t(std::countr_zero(rest))) << Shift));
      u = (w + 1) * 64;
    }
    return n;
  }
  // Any bit of [from, to) set (from < to).
  bool any(uint32_t from, uint32_t to) const {
    uint64_t acc = 0;
    span(words_, from >> Shift, ((to - 1) >> Shift) + 1, [&](uint64_t w, uint64_t mask) { acc |= w & mask; });
    return acc != 0;
  }
  void set(uint32_t from, uint32_t to) {
    span(words_, from >> Shift, ((to - 1) >> Shift) + 1, [](uint64_t& w, uint64_t mask) { w |= mask; });
  }
  // Bits k with k / 64 == word.
  void set_word(uint32_t word, uint64_t bits)
    requires(Shift == 0)
  {
    words_[word] |= bits;
  }
  // The same for a range of at most 24 bits, without a loop: the four bytes
  // from the one holding bit `from` hold it all (the words are little-endian).
  bool any_short(uint32_t from, uint32_t bits) const
    requires(Shift == 0)
  {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(words_.data()) + from / 8, 4);
    return (w & short_mask(from, bits)) != 0;
  }
  void set_short(uint32_t from, uint32_t bits)
    requires(Shift == 0)
  {
    uint32_t w;
    uint8_t* at = reinterpret_cast<uint8_t*>(words_.data()) + from / 8;
    std::memcpy(&w, at, 4);
    w |= short_mask(from, bits);
    std::memcpy(at, &w, 4);
  }
  std::vector<uint64_t> take() {
    words_.pop_back();
    return std::move(words_);
  }

 private:
  bool unit_set(uint32_t u) const { return words_[u / 64] >> (u % 64) & 1; }
  // f(word, mask) for the words of units [from, to).
  template <class Words, class F>
  static void span(Words& words, uint32_t from, uint32_t to, F&& f) {
    const uint32_t first = from / 64, last = (to - 1) / 64;
    const uint64_t low = ~uint64_t(0) << (from % 64);
    const uint64_t high = ~uint64_t(0) >> (63 - (to - 1) % 64);
    if (first == last) return f(words[first], low & high);
    f(words[first], low);
    for (uint32_t i = first + 1; i < last; ++i) f(words[i], ~uint64_t(0));
    f(words[last], high);
  }
  static_assert(std::endian::native == std::endian::little);
  static_assert(2 + 4 * MAX_OPERANDS <= 24, "an instruction's bytes fit a short range");
  static uint32_t short_mask(uint32_t from, uint32_t bits) { return ((uint32_t(1) << bits) - 1) << (from % 8); }
  std::vector<uint64_t> words_;
};

// One bit per code byte.
using Bits = BasicBits<0>;

}  // namespace verifier_rules
