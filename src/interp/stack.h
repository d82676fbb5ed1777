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
// A union, so that the store also counts as one of a Descriptor and its
// words: a plain uint64_t store would let a later read of a field be
// served from before it.
union __attribute__((packed)) UnalignedPair {
  uint64_t both;
  Descriptor desc;
};
inline void store_unaligned_pair(void* p, uint64_t both) { static_cast<UnalignedPair*>(p)->both = both; }
[[gnu::always_inline]] inline void store_desc(Descriptor* p, const Descriptor& d) {
  store_unaligned_pair(p, uint64_t(d.tag) | uint64_t(d.value) << 32);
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
    store_unaligned_pair(dst + i, pair);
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
// Frames are written and read as pairs of words, one 8-byte access each, so
// that a frame read back soon after its push (an expression frame as a
// rule) is forwarded from the store rather than waiting for it.
inline uint64_t word_pair(word_t lo, word_t hi) { return uint64_t(uint32_t(lo)) | uint64_t(uint32_t(hi)) << 32; }
inline void store_pair(addr_t a, uint64_t both) { store_unaligned_pair(at(a), both); }
inline uint64_t load_pair(addr_t a) {
  uint64_t both;
  std::memcpy(&both, at(a), sizeof both);
  return both;
}
inline word_t low_word(uint64_t both) { return static_cast<word_t>(both); }
inline word_t high_word(uint64_t both) { return static_cast<word_t>(both >> 32); }
// Words i and i + 1 of the frame at frame (i even).
inline uint64_t frame_pair(addr_t frame, int i) { return load_pair(frame + 4 * i); }

// Pushes the four words of an expression or generator frame, as two pairs.
inline void push_words(addr_t& sp, word_t w0, word_t w1, word_t w2, word_t w3) {
  store_pair(sp + 4, word_pair(w0, w1));
  store_pair(sp + 12, word_pair(w2, w3));
  sp += 16;
}
inline void push_words(addr_t& sp, word_t w0, word_t w1, word_t w2, word_t w3, addr_t limit, PushSite site) {
  check_push(sp + 12, limit, site);
  push_words(sp, w0, w1, w2, w3);
}
// The stack top to compare with the limit for a push of the words from..to:
// past the limit exactly when the region does not fit (saturated, so that
// a region beyond all stacks is past it too).
inline addr_t region_push_top(addr_t sp, addr_t from, addr_t to) {
  const uint64_t top = uint64_t(sp) + (to + 4 - from) - PUSH_SLACK;
  return top > UINT32_MAX ? UINT32_MAX : static_cast<addr_t>(top);
}
inline void push_region(addr_t& sp, addr_t from, addr_t to, addr_t limit, PushSite site) {
  check_push(region_push_top(sp, from, to), limit, site);
  push_region(sp, from, to);
}

// The registers a procedure frame saved, read as pairs.
struct ProcFrameLinks {
  addr_t proc, expr, gen, arg_base, ipc;
};
inline ProcFrameLinks proc_frame_links(addr_t frame) {
  const uint64_t nargs_proc = frame_pair(frame, ProcFrame::nargs), expr_gen = frame_pair(frame, ProcFrame::saved_expr),
                 base_ipc = frame_pair(frame, ProcFrame::saved_arg_base);
  static_assert(ProcFrame::saved_proc == ProcFrame::nargs + 1 && ProcFrame::saved_gen == ProcFrame::saved_expr + 1 &&
                ProcFrame::saved_ipc == ProcFrame::saved_arg_base + 1 && ProcFrame::nargs % 2 == 0 &&
                ProcFrame::saved_expr % 2 == 0 && ProcFrame::saved_arg_base % 2 == 0);
  return {static_cast<addr_t>(high_word(nargs_proc)), static_cast<addr_t>(low_word(expr_gen)),
          static_cast<addr_t>(high_word(expr_gen)), static_cast<addr_t>(low_word(base_ipc)),
          static_cast<addr_t>(high_word(base_ipc))};
}
// Pushes a procedure frame, as four pairs.
inline void push_proc_frame(addr_t& sp, word_t nargs, const ProcFrameLinks& saved, word_t depth) {
  static_assert(ProcFrame::depth == 6 && ProcFrame::scan_env == 7 && ProcFrame::words == 8);
  store_pair(sp + 4, word_pair(nargs, static_cast<word_t>(saved.proc)));
  store_pair(sp + 12, word_pair(static_cast<word_t>(saved.expr), static_cast<word_t>(saved.gen)));
  store_pair(sp + 20, word_pair(static_cast<word_t>(saved.arg_base), static_cast<word_t>(saved.ipc)));
  store_pair(sp + 28, word_pair(depth, 0));
  sp += 4 * ProcFrame::words;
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
// (Loaded whole: a whole store of the slot earlier in the loop does not
// alias a read of its words.)
inline ProcBlock* slot_proc_block(addr_t slot0) { return load_desc(desc_at(slot0)).block<ProcBlock>(); }
