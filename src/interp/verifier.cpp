// The code verifier. Instructions are decoded from each procedure's entry
// (and each co-expression body) along every control path, once each; every
// byte of the code part is owned by at most one instruction or one Block.
// Memory is three bits per code byte (bytes owned, instruction starts, Block
// starts) and, for the procedure being walked, a table of its instructions'
// states that is reused from one procedure to the next.
// The abstract state at an instruction is its frame stack: the expression,
// limitation and scanning frames the procedure has open, with the number of
// Descriptors each holds. Two paths reaching an instruction must agree on
// it, and no instruction takes more than its frame holds, so that what the
// interpreter reads below the top is always a Descriptor the code pushed.
#include "interp/verifier.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/keywords.h"
#include "builtins/routines.h"
#include "interp/fast_verifier.h"
#include "interp/opcodes.h"
#include "interp/verifier_rules.h"
#include "values/cset_members.h"

namespace {
using namespace verifier_rules;

// An open-addressed table that is emptied in constant time by moving to a
// new generation, so one procedure's entries cost nothing to drop.
template <class Key, class Value, class Hash>
class StampedTable {
 public:
  void clear() {
    if (++generation_ == 0) {  // wrapped: stale stamps could look current
      for (Slot& s : slots_) s.generation = 0;
      generation_ = 1;
    }
    count_ = 0;
  }
  Value* find(const Key& k) {
    if (slots_.empty()) return nullptr;
    for (size_t i = Hash{}(k)&mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.generation != generation_) return nullptr;
      if (s.key == k) return &s.value;
    }
  }
  // Inserts k (not present) with v.
  void insert(const Key& k, const Value& v) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(k, v);
    ++count_;
  }

 private:
  struct Slot {  // in this order, 16 bytes for an offset and a State
    Key key;
    uint32_t generation = 0;
    Value value;
  };
  void place(const Key& k, const Value& v) {
    for (size_t i = Hash{}(k)&mask_;; i = (i + 1) & mask_) {
      if (slots_[i].generation != generation_) {
        slots_[i] = {k, generation_, v};
        return;
      }
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.generation == generation_) place(s.key, s.value);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint32_t generation_ = 1;
};

inline size_t mix(uint64_t x) {
  x *= 0x9E3779B97F4A7C15ull;
  return size_t(x ^ (x >> 29));
}

enum class Entry : uint8_t { Procedure, Coexpr, Expr, Limit, Scan };

// One open frame and everything below it; interned, so that equal stacks
// have equal numbers.
struct Node {
  int32_t parent;
  uint32_t parent_height;  // Descriptors in the parent frame below this one
  Entry kind;
};

struct NodeKey {
  int32_t parent;
  uint32_t parent_height;
  Entry kind;
  bool operator==(const NodeKey&) const = default;
};
struct NodeHash {
  size_t operator()(const NodeKey& k) const {
    return mix((uint64_t(uint32_t(k.parent)) << 32 | k.parent_height) + uint64_t(k.kind) * 0x100000001ull);
  }
};

// The newest frame's node and the Descriptors it holds (8 bytes, copied
// whole).
struct State {
  int32_t node_;
  uint32_t height_;
  static State of(int32_t node, uint32_t height) { return {node, height}; }
  int32_t node() const { return node_; }
  uint32_t height() const { return height_; }
  void set_height(uint32_t h) { height_ = h; }
  bool operator==(const State&) const = default;
};

struct OffsetHash {
  size_t operator()(uint32_t k) const { return mix(k); }
};

// The states of the current procedure's instructions. Its code follows its
// entry in the files the tools write, so a dense window from the entry
// holds them; an offset outside the window goes to a hash table.
class StateTable {
 public:
  void clear(uint32_t base) {
    std::fill(valid_.begin(), valid_.begin() + (used_ + 63) / 64, 0);
    used_ = 0;
    base_ = base;
    far_.clear();
    far_count_ = 0;
  }
  const State* find(uint32_t at) {
    const uint32_t i = at - base_;  // wraps below the entry
    if (i < window_.size() && (valid_[i / 64] >> (i % 64) & 1)) return &window_[i];
    return far_count_ ? far_.find(at) : nullptr;
  }
  // Inserts at (not present) with s.
  void insert(uint32_t at, State s) {
    const uint32_t i = at - base_;
    if (i >= window_.size() && !grow(i)) {
      far_.insert(at, s);
      ++far_count_;
      return;
    }
    window_[i] = s;
    valid_[i / 64] |= uint64_t(1) << (i % 64);
    if (i >= used_) used_ = i + 1;
  }

 private:
  // The window grows to take an offset up to a reach past the entry, or
  // twice its size: one farther away (a hostile file) stays out. It starts
  // small, as most procedures are.
  bool grow(uint32_t i) {
    constexpr size_t FIRST = 256, REACH = 65536;
    if (i >= std::max(2 * window_.size(), REACH)) return false;
    size_t size = std::max(window_.size(), FIRST);
    while (size <= i) size *= 2;
    window_.resize(size);
    valid_.resize(size / 64, 0);
    return true;
  }
  std::vector<State> window_;
  std::vector<uint64_t> valid_;  // bit i % 64 of word i / 64: window_[i] holds a state
  uint32_t used_ = 0;            // the window's entries past this are not valid
  uint32_t base_ = 0;
  StampedTable<uint32_t, State, OffsetHash> far_;
  size_t far_count_ = 0;
};

struct Procedure {
  uint32_t block;
  word_t params, locals;
};

struct Pending {
  uint32_t at;
  State state;
};

struct Refusal {
  uint32_t offset;
  std::string reason;
};

// Blocks are aligned to 4 bytes and sized in 4s: the fast pass, which
// marks only Blocks in used_, keeps one bit per 4 bytes (fewer fresh pages
// at start-up); the exact pass marks instructions there too, per byte.
template <unsigned BlockShift>
class Verifier {
 public:
  explicit Verifier(const CodeToVerify& in)
      : in_(in), used_(in.code.size()), starts_(in.code.size()), block_starts_(in.code.size()) {
    static const std::array<Rule, MAX_OPCODE + 1> all_rules = make_rules();
    rules_ = all_rules.data();
    limits_[GLOBAL] = in.globals.size();
    limits_[STATIC] = in.statics.size();
    limits_[FIELD] = in.field_count;
    limits_[COUNT] = WORD_MAX_COUNT + 1;
  }

  VerifyResult run() {
    VerifyResult r;
    try {
      check_values(in_.globals, "global", true);
      check_values(in_.statics, "static", false);
      for (uint32_t p = 0; p < procedures_.size(); ++p) {
        uint32_t entry = static_cast<uint32_t>(read_field(procedures_[p].block, offsetof(ProcBlock, entry)));
        current_ = p;
        start_procedure(entry);
        if (entry >= in_.code.size()) refuse(procedures_[p].block, "entry " + hex(entry) + " is outside the code");
        reach(procedures_[p].block, entry, State::of(PROCEDURE_BASE, 0), "entry");
        drain();
      }
    } catch (const Refusal& f) {
      r.ok = false;
      r.offset = f.offset;
      r.reason = f.reason;
      return r;
    }
    r.starts = starts_.take();
    return r;
  }

  // Whether the fast pass proves the file valid; r.starts then holds its
  // instruction starts. Blocks are claimed as run() claims them.
  bool accept_fast(VerifyResult& r) {
    try {
      check_values(in_.globals, "global", true);
      check_values(in_.statics, "static", false);
      std::vector<FastProcedure> procedures;
      procedures.reserve(procedures_.size());
      const uint32_t size = uint32_t(in_.code.size());
      for (const Procedure& p : procedures_) {
        const uint32_t entry = static_cast<uint32_t>(read_field(p.block, offsetof(ProcBlock, entry)));
        procedures.push_back({entry, used_.next_set(entry, size), uint64_t(p.params), uint64_t(p.locals)});
      }
      FastWalk walk;
      if (!fast_walk(in_.code, procedures, limits_, starts_, walk)) return false;
      for (const FastWalk::OperandCheck& c : walk.operand_checks) check_operands(c.at, c.op);
      // What the exact walk proves of bytes: no instruction shares one with
      // a Block or with another procedure's instruction.
      std::sort(walk.regions.begin(), walk.regions.end(),
                [](const FastWalk::Region& a, const FastWalk::Region& b) { return a.from < b.from; });
      for (size_t i = 0; i < walk.regions.size(); ++i) {
        const FastWalk::Region& g = walk.regions[i];
        if (used_.any(g.from, g.to) || (i > 0 && walk.regions[i - 1].to > g.from)) return false;
      }
    } catch (const Refusal&) {
      return false;
    }
    r.starts = starts_.take();
    return true;
  }

 private:
  static constexpr int32_t PROCEDURE_BASE = 0, COEXPR_BASE = 1;

  // Node ids and instruction states are local to a procedure (a target in
  // another procedure is refused).
  void start_procedure(uint32_t entry) {
    nodes_.clear();
    nodes_.push_back({-1, 0, Entry::Procedure});
    nodes_.push_back({-1, 0, Entry::Coexpr});
    node_ids_.clear();
    states_.clear(entry);
    limits_[ARGUMENT] = uint64_t(procedures_[current_].params);
    limits_[LOCAL] = uint64_t(procedures_[current_].locals);
  }

  // Whether used byte k belongs to an instruction: its owner is the nearest
  // start at or before it, as owned ranges do not overlap. Only refusals ask.
  bool owned_by_instruction(uint32_t k) const {
    for (;; --k) {
      if (starts_.test(k)) return true;
      if (block_starts_.test(k) || k == 0) return false;
    }
  }

  static std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%" PRIx64, v);
    return b;
  }

  [[noreturn, gnu::cold, gnu::noinline]] void refuse(uint32_t offset, const std::string& what) {
    std::string where;
    if (current_ < procedures_.size()) where = "procedure " + procedure_name(procedures_[current_].block) + ", ";
    throw Refusal{offset, where + "offset " + hex(offset) + ": " + what};
  }

  std::string procedure_name(uint32_t block) const {
    const uint32_t length = static_cast<uint32_t>(read_field(block, offsetof(ProcBlock, name)));
    const uint32_t offset = static_cast<uint32_t>(read_field(block, offsetof(ProcBlock, name) + 4));
    std::string name;
    if (offset < in_.strings.size() && length <= in_.strings.size() - offset) {
      // The name comes from the file: bytes that would break the one-line
      // reason (line breaks, NULs, other controls) are shown as \xNN.
      for (uint32_t k = 0; k < length && k < 40; ++k) {
        const uint8_t c = in_.strings[offset + k];
        if (c >= 0x20 && c < 0x7f) {
          name += char(c);
        } else {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02x", c);
          name += b;
        }
      }
    }
    return name.empty() ? hex(block) : name;
  }

  word_t read_field(uint32_t block, size_t field) const {
    return static_cast<word_t>(get_word(in_.code, block + uint32_t(field)));
  }

  // ---- Stored values and Blocks ---------------------------------------------
  void check_values(std::span<const Descriptor> values, const char* kind, bool procedures_allowed) {
    for (size_t i = 0; i < values.size(); ++i) {
      const Descriptor& d = values[i];
      if (d.tag == NullTag || d.tag == IntegerTag) continue;
      if (d.tag != ProcTag)
        throw Refusal{0, std::string(kind) + " " + std::to_string(i) + " holds a value a file cannot hold"};
      // Only globals are relocated: a static is used as stored.
      if (!procedures_allowed) throw Refusal{0, std::string(kind) + " " + std::to_string(i) + " holds a procedure"};
      if (static_cast<word_t>(d.value) < 0) continue;  // a built-in function
      claim_procedure(d.value, i);
    }
  }

  void claim_procedure(uint32_t block, size_t global) {
    // The message is made only for a refusal: this runs for every global.
    auto which = [&] { return "global " + std::to_string(global) + ": procedure Block " + hex(block); };
    if (block % 4 || uint64_t(block) + PROC_BLOCK_FIXED > in_.code.size())
      throw Refusal{block, which() + " is not inside the code"};
    if (block_starts_.test(block) && read_field(block, offsetof(ProcBlock, type)) == TypeProc)
      return;  // named by an earlier global
    const word_t params = read_field(block, offsetof(ProcBlock, param_count));
    const word_t locals = read_field(block, offsetof(ProcBlock, local_count));
    const word_t statics = read_field(block, offsetof(ProcBlock, static_count));
    const word_t first_static = read_field(block, offsetof(ProcBlock, first_static));
    if (read_field(block, offsetof(ProcBlock, type)) != TypeProc)
      throw Refusal{block, which() + " is not a procedure Block"};
    uint64_t names = 0;
    const bool record = locals == -2;
    if (record) {
      if (params < 0 || params > int64_t(WORD_MAX_COUNT)) throw Refusal{block, which() + ": bad field count"};
    } else {
      if (params < -int64_t(WORD_MAX_COUNT) || params > int64_t(WORD_MAX_COUNT) || locals < 0 || statics < 0 ||
          first_static < 0 || uint64_t(first_static) + uint64_t(statics) > in_.statics.size())
        throw Refusal{block, which() + ": bad parameter, local or static counts"};
      names = uint64_t(params < 0 ? -params : params) + uint64_t(locals) + uint64_t(statics);
    }
    const uint64_t size = PROC_BLOCK_FIXED + 8 * names;
    if (block + size > in_.code.size()) throw Refusal{block, which() + " runs past the code"};
    if (uint32_t(read_field(block, offsetof(ProcBlock, size))) != size && !record)
      throw Refusal{block, which() + ": size word does not match its names"};
    claim_block(block, uint32_t(size), block);
    if (!record) procedures_.push_back({block, params < 0 ? -params : params, locals});
  }

  // Marks [at, at + bytes) as a Block; the same Block may be claimed again
  // (its type word, checked by the caller, tells its kind), nothing else may
  // share its bytes.
  void claim_block(uint32_t at, uint32_t bytes, uint32_t from) {
    if (block_starts_.test(at)) return;
    if (used_.any(at, at + bytes))
      for (uint32_t k = at; k < at + bytes; ++k)
        if (used_.test(k))
          refuse(from, "Block at " + hex(at) + " overlaps " + (owned_by_instruction(k) ? "code" : "another Block"));
    block_starts_.set(at);
    used_.set(at, at + bytes);
  }

  // "WHAT 0x.. TAIL"; out of line so that the walk keeps its registers.
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_target(uint32_t from, const char* what, int64_t target,
                                                            const char* tail) {
    refuse(from, std::string(what) + " " + (target < 0 ? "-" + hex(uint64_t(-target)) : hex(uint64_t(target))) + tail);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_instruction(uint32_t at, int op, uint32_t overlap) {
    if (!instruction_length(op)) refuse(at, "opcode " + std::to_string(op) + " is not an instruction");
    if (!stack_effects[op].in_file) refuse(at, std::string(opcode_info[op].name) + " is made only by the interpreter");
    if (overlap == 0) refuse(at, "instruction runs past the end of the code");
    refuse(at,
           "instruction overlaps " + std::string(owned_by_instruction(overlap) ? "another instruction" : "a Block"));
  }

  // ---- Control paths ----------------------------------------------------------
  // Control reaches offset with state s (from the instruction at `from`).
  void reach(uint32_t from, int64_t target, State s, const char* what) {
    if (!claim(from, target, s, what)) return;
    // The newest instruction reached is walked first (depth first): it is
    // kept in next_, an earlier one waits in pending_.
    if (has_next_) pending_.push_back(next_);
    next_ = {uint32_t(target), s};
    has_next_ = true;
  }

  // Whether the instruction at target is reached for the first time (it is
  // then decoded, checked and given state s).
  [[gnu::always_inline]] bool claim(uint32_t from, int64_t target, State s, const char* what) {
    if (target < 0 || target >= int64_t(in_.code.size())) refuse_target(from, what, target, " is outside the code");
    const uint32_t at = uint32_t(target);
    if (starts_.test(at)) {
      const State* seen = states_.find(at);
      if (!seen) refuse_target(from, what, at, " is in another procedure");
      if (!(*seen == s)) refuse_target(from, "the stack at", at, " differs between the paths that reach it");
      return false;
    }
    if (uint64_t(at) + 2 > in_.code.size()) refuse_target(from, what, at, " is not an instruction");
    const int op = opcode_at(at);
    const uint32_t length = uint32_t(op) <= MAX_OPCODE ? rules_[op].length : 0;
    // One test of the instruction's bytes; the refusal then tells which
    // check failed first.
    if (!length || uint64_t(at) + length > in_.code.size() || used_.any_short(at, length)) {
      if (used_.test(at)) refuse_target(from, what, at, " is not an instruction");
      if (!length || uint64_t(at) + length > in_.code.size()) refuse_instruction(at, op, 0);
      for (uint32_t k = at + 1; k < at + length; ++k)
        if (used_.test(k)) refuse_instruction(at, op, k);
    }
    starts_.set(at);
    used_.set_short(at, length);
    states_.insert(at, s);
    return true;
  }

  void drain() {
    for (;;) {
      if (!has_next_) {
        if (pending_.empty()) return;
        next_ = pending_.back();
        pending_.pop_back();
      }
      has_next_ = false;
      walk(next_.at, next_.state);
    }
  }

  // Steps from the instruction at `at` on while each falls through to an
  // instruction not yet reached.
  void walk(uint32_t at, State s) {
    for (;;) {
      const int op = opcode_at(at);
      const Rule& r = rules_[op];  // op was accepted when reached
      if (r.bound != NO_BOUND) {
        const uint32_t v = static_cast<uint32_t>(operand(at, 0));
        if (v >= limits_[r.bound]) refuse_bound(at, r.bound, v);
      }
      if (!r.simple) {
        // Goes on with what the step reached last, as drain() would.
        step(at, op, s);
        if (!has_next_) return;
        has_next_ = false;
        at = next_.at;
        s = next_.state;
        continue;
      }
      take(at, s, r.pops + (r.count_pops ? static_cast<uint32_t>(operand(at, 0)) : 0));
      s.set_height(s.height() + r.pushes);
      const uint32_t next = at + r.length;
      if (!claim(at, next, s, "next instruction")) return;
      at = next;
    }
  }

  int32_t node(int32_t parent, uint32_t parent_height, Entry kind) {
    const NodeKey key{parent, parent_height, kind};
    if (const int32_t* id = node_ids_.find(key)) return *id;
    node_ids_.insert(key, int32_t(nodes_.size()));
    nodes_.push_back({parent, parent_height, kind});
    return int32_t(nodes_.size() - 1);
  }

  bool is_base(int32_t n) const { return nodes_[n].kind == Entry::Procedure || nodes_[n].kind == Entry::Coexpr; }
  int32_t root(int32_t n) const {
    while (!is_base(n)) n = nodes_[n].parent;
    return n;
  }
  // The innermost expression or limitation frame (scanning frames lie
  // inside the expression that holds them).
  int32_t innermost_frame(uint32_t at, int32_t n) {
    while (nodes_[n].kind == Entry::Scan) n = nodes_[n].parent;
    if (is_base(n)) refuse(at, "no expression frame is open");
    return n;
  }
  State below(int32_t frame) const { return State::of(nodes_[frame].parent, nodes_[frame].parent_height); }

  void take(uint32_t at, State& s, uint32_t n) {
    if (s.height() < n) refuse_pops(at, n, s.height());
    s.set_height(s.height() - n);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_pops(uint32_t at, uint32_t n, uint32_t height) {
    refuse(at, "pops " + std::to_string(n) + " values from a frame holding " + std::to_string(height));
  }
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_bound(uint32_t at, Bound b, uint32_t v) {
    refuse(at, std::string(bound_names[b]) + " " + std::to_string(int32_t(v)) + " is out of range");
  }

  // One 16-bit load: the opcode is on the walk's longest chain of loads.
  int opcode_at(uint32_t at) const {
    int16_t op;
    std::memcpy(&op, in_.code.data() + at, 2);
    return op;
  }

  int32_t operand(uint32_t at, int i) const {
    return static_cast<int32_t>(get_word(in_.code, at + 2 + 4 * uint32_t(i)));
  }

  // Operands other than bounded indices and counts.
  void check_operands(uint32_t at, int op) {
    const uint32_t v = static_cast<uint32_t>(operand(at, 0));
    switch (op) {
      case OP_KEYWORD:
        if (int32_t(v) < 1 || int32_t(v) > KEYWORD_COUNT)
          refuse(at, "keyword " + std::to_string(int32_t(v)) + " is out of range");
        break;
      case OP_PUSH_STR_REL: {
        const uint32_t offset = static_cast<uint32_t>(operand(at, 1));
        if ((v & NotStringFlag) || offset > in_.strings.size() || v > in_.strings.size() - offset)
          refuse(at,
                 "string of " + std::to_string(v) + " bytes at " + hex(offset) + " is outside the identifier strings");
        break;
      }
      case OP_PUSH_CSET_REL:
      case OP_PUSH_REAL_REL: {
        const bool cset = op == OP_PUSH_CSET_REL;
        const int64_t target = int64_t(at) + 6 + operand(at, 0);
        const uint32_t bytes = cset ? sizeof(CsetBlock) : sizeof(RealBlock);
        const char* what = cset ? "cset" : "real";
        if (target < 0 || target % 4 || target + bytes > int64_t(in_.code.size()))
          refuse_target(at, cset ? "cset Block" : "real Block", target, " is not an aligned Block inside the code");
        const uint32_t b = uint32_t(target);
        if (get_word(in_.code, b) != (cset ? TypeCset : TypeReal))
          refuse(at, std::string(what) + " Block " + hex(b) + " does not have its type");
        if (cset) {
          const word_t size = static_cast<word_t>(get_word(in_.code, b + 4));
          static_assert(sizeof(CsetBlock::bits) == 32 && offsetof(CsetBlock, bits) == 8);
          const int members = cset_member_count(in_.code.data() + b + 8);
          if (size != -1 && size != members) refuse(at, "cset Block " + hex(b) + " has a wrong size");
        }
        claim_block(b, bytes, at);
        break;
      }
      default: break;
    }
  }

  // An instruction that is not simple (its bound checked).
  void step(uint32_t at, int op, State s) {
    const Rule& r = rules_[op];
    const uint32_t next = at + r.length;
    const int64_t target =
        r.length > 2 ? int64_t(next) + operand(at, r.length / 4 - 1) : 0;  // a rel operand is the last
    if (r.other_operands) check_operands(at, op);
    const StackEffect e = stack_effects[op];
    if (e.procedure_only && root(s.node()) != PROCEDURE_BASE)
      refuse(at, std::string(opcode_info[op].name) + " inside a co-expression body");
    take(at, s, e.pops == POPS_COUNT ? uint32_t(operand(at, 0)) + 1 : uint32_t(e.pops));
    s.set_height(s.height() + uint32_t(e.pushes));
    switch (e.frame) {
      case FrameUse::None: break;
      case FrameUse::Open:
        if (op == OP_EXPR_BEGIN_REL) reach(at, target, s, "failure target");
        s = State::of(node(s.node(), s.height(), Entry::Expr), 0);
        break;
      case FrameUse::OpenLimit: s = State::of(node(s.node(), s.height(), Entry::Limit), 0); break;
      case FrameUse::OpenScan:
        innermost_frame(at, s.node());  // scanning suspends: it needs an expression frame
        s = State::of(node(s.node(), s.height(), Entry::Scan), 0);
        break;
      case FrameUse::CloseScan:
        if (nodes_[s.node()].kind != Entry::Scan || s.height() != 1)
          refuse(at, "SCAN_END without its scanning frame and one value");
        s = below(s.node());
        s.set_height(s.height() + 1);
        break;
      case FrameUse::Close: s = below(innermost_frame(at, s.node())); break;
      case FrameUse::Leave:
        s = below(innermost_frame(at, s.node()));
        s.set_height(s.height() + 1);
        break;
      case FrameUse::LeaveLimit: {
        const int32_t f = innermost_frame(at, s.node());
        if (nodes_[f].kind != Entry::Limit || f != s.node()) refuse(at, "LIMIT_SUSPEND outside a limitation frame");
        s = below(f);  // the value takes the counter's place
        break;
      }
      case FrameUse::SetFailure: reach(at, target, below(innermost_frame(at, s.node())), "failure target"); break;
      case FrameUse::ReadBelow:
        if (below(innermost_frame(at, s.node())).height() < 1) refuse(at, "no value below the expression frame");
        break;
    }
    switch (e.flow) {
      case Flow::Next: reach(at, next, s, "next instruction"); break;
      case Flow::Jump: reach(at, target, s, "branch target"); break;
      case Flow::Both:
        reach(at, next, s, "next instruction");
        reach(at, target, s, "branch target");
        break;
      case Flow::CoexprBody:
        reach(at, next, s, "next instruction");
        reach(at, target, State::of(COEXPR_BASE, 0), "co-expression body");
        break;
      case Flow::Stop: break;
    }
  }

  const CodeToVerify& in_;
  BasicBits<BlockShift> used_;          // owned by an instruction or a Block
  Bits starts_;                         // an instruction starts here
  BasicBits<BlockShift> block_starts_;  // a Block starts here
  StateTable states_;  // the current procedure's instructions
  std::vector<Pending> pending_;
  Pending next_{};
  bool has_next_ = false;
  std::vector<Node> nodes_;
  StampedTable<NodeKey, int32_t, NodeHash> node_ids_;
  std::vector<Procedure> procedures_;
  uint32_t current_ = UINT32_MAX;
  const Rule* rules_;
  uint64_t limits_[BOUND_KINDS] = {};
};

}  // namespace

bool verify_code_fast(const CodeToVerify& in, VerifyResult& accepted) { return Verifier<2>(in).accept_fast(accepted); }

VerifyResult verify_code_exact(const CodeToVerify& in) { return Verifier<0>(in).run(); }

bool verifiers_agree(const VerifyResult& fast, const VerifyResult& exact) {
  if (!exact.ok) return false;
  const size_t n = std::max(fast.starts.size(), exact.starts.size());
  for (size_t i = 0; i < n; ++i)
    if ((i < fast.starts.size() ? fast.starts[i] : 0) != (i < exact.starts.size() ? exact.starts[i] : 0)) return false;
  return true;
}

VerifyResult verify_code(const CodeToVerify& in) {
  VerifyResult r;
  if (!verify_code_fast(in, r)) return verify_code_exact(in);
#if WRUN_CHECKED
  // The tools link this file without the run-time's assertion handler.
  if (!verifiers_agree(r, verify_code_exact(in))) {
    std::fputs("wrun: the fast code verifier accepted what the exact one does not\n", stderr);
    std::abort();
  }
#endif
  return r;
}
