// Word and Descriptor access on an interpreter stack. sp is the address of
// the topmost word in use; the top Descriptor's second word is at sp.
#pragma once
#include <bit>
#include <cstring>

#include "interp/registers.h"

static_assert(std::endian::native == std::endian::little, "the image is little-endian");

// A Descriptor loaded or stored whole, in one 8-byte access: a load of one
// word of a Descriptor just stored whole, or a whole load of one stored as
// two words, waits for the store to reach the cache.
[[gnu::always_inline]] inline Descriptor load_desc(const Descriptor* p) {
  uint64_t both;
  std::memcpy(&both, p, sizeof both);
  return {static_cast<uint32_t>(both), static_cast<uint32_t>(both >> 32)};
}
// The store is typed (as write_word's is): a byte-wise one could alias
// image_base, which would then be reloaded after every push.
// (typedef: clang lowers the alignment only through a typedef.)
typedef uint64_t unaligned_pair __attribute__((aligned(1)));
[[gnu::always_inline]] inline void store_desc(Descriptor* p, const Descriptor& d) {
  *reinterpret_cast<unaligned_pair*>(p) = uint64_t(d.tag) | uint64_t(d.value) << 32;
}

// Address of the Descriptor k places below the top one (k = 0: the top).
inline addr_t desc_below_top(addr_t sp, int k) { return sp - 4 - 8 * k; }

// Second word of the Descriptor at d: the stack top when d is on top.
inline addr_t second_word(addr_t d) { return d + 4; }

inline void push_word(addr_t& sp, word_t w) {
  sp += 4;
  write_word(sp, w);
}
// One store of the whole Descriptor (tag word first): readers load it
// whole, and a load that spans two separate word stores waits for both to
// reach the cache.
inline void push_desc(addr_t& sp, const Descriptor& d) {
  store_desc(at<Descriptor>(sp + 4), d);
  sp += 8;
}

// Pushes the words from..to (inclusive) in ascending order. An empty region
// has to == from - 4.
inline void push_region(addr_t& sp, addr_t from, addr_t to) {
  // Regions are a few words as a rule: a loop beats a library call. It
  // copies Descriptor-sized pairs, as they were pushed.
  uint8_t* dst = at(sp + 4);
  const uint8_t* src = at(from);
  uint32_t bytes = to + 4 - from;
  uint32_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t pair;
    std::memcpy(&pair, src + i, 8);
    *reinterpret_cast<unaligned_pair*>(dst + i) = pair;
  }
  if (i < bytes) write_word(addr_of(dst + i), read_word(addr_of(src + i)));
  sp += bytes;
}

// Checked pushes, for every push whose room was not made sure beforehand
// (procedure entry checks its frame and locals at once): past the end of the
// running stack lies other static-region memory. limit is that end less
// PUSH_SLACK, so one comparison of sp covers any single Descriptor or word.
constexpr uint32_t PUSH_SLACK = 16;
inline addr_t push_limit(addr_t stack_end_address) { return stack_end_address - 4 - PUSH_SLACK; }

// Where a checked push is made: the registers as its code holds them, which
// an overflow publishes before it reports, so that the report names the line
// of the push and the operation it belongs to. args is the operation's slot
// 0 (for a push that belongs to no operation, the slot being pushed).
struct PushSite {
  addr_t pc;
  int32_t op;
  addr_t args;
};
// Publishes the stack top sp and the site as ipc, cur_op and cur_args, then
// reports the overflow (interp_stack_overflow). The site goes in scalars, so
// that a push builds nothing for the report until it is due.
[[noreturn, gnu::cold]] void push_overflow(addr_t sp, addr_t pc, int32_t op, addr_t args);

inline void check_push(addr_t sp, addr_t limit, PushSite site) {
  if (sp > limit) [[unlikely]]
    push_overflow(sp, site.pc, site.op, site.args);
}
inline void push_word(addr_t& sp, word_t w, addr_t limit, PushSite site) {
  check_push(sp, limit, site);
  push_word(sp, w);
}
inline void push_desc(addr_t& sp, const Descriptor& d, addr_t limit, PushSite site) {
  check_push(sp, limit, site);
  push_desc(sp, d);
}
// The four words of an expression or generator frame, after one check.
// Frames are read a word at a time, so they are written so too.
inline void push_words(addr_t& sp, word_t w0, word_t w1, word_t w2, word_t w3, addr_t limit, PushSite site) {
  check_push(sp + 12, limit, site);
  push_word(sp, w0);
  push_word(sp, w1);
  push_word(sp, w2);
  push_word(sp, w3);
}
inline void push_region(addr_t& sp, addr_t from, addr_t to, addr_t limit, PushSite site) {
  if (uint64_t(sp) + (to + 4 - from) > uint64_t(limit) + PUSH_SLACK) [[unlikely]]
    push_overflow(sp, site.pc, site.op, site.args);
  push_region(sp, from, to);
}

// The first word after a generator frame.
inline addr_t after_gen_frame(addr_t g) {
  return g + 4 * (frame_word(g, GenFrame::kind) == GEN_PROC ? GenFrame::proc_words : GenFrame::words);
}

// Start of the region a suspension duplicates: the first word after the
// newest generator frame g, else after the expression frame e.
inline addr_t region_start(addr_t g, addr_t e) { return g ? after_gen_frame(g) : e + 4 * ExprFrame::words; }

// A failure or a suspension with no expression frame of the running
// procedure to go to: the code let it escape (which routines fail or
// suspend is not known before they run). Ends the run with a system error.
[[noreturn]] void no_expression_frame();
// region_start for a suspension, which copies from a frame of its own.
inline addr_t suspension_region_start(addr_t g, addr_t e) {
  if (!g && !e) [[unlikely]]
    no_expression_frame();
  return region_start(g, e);
}

// The procedure Block of the Descriptor at slot 0 of an argument array.
inline ProcBlock* slot_proc_block(addr_t slot0) { return desc_at(slot0)->block<ProcBlock>(); }
