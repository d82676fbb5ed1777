// The code verifier. Instructions are decoded from each procedure's entry
// (and each co-expression body) along every control path, once each; every
// byte of the code part is owned by at most one instruction or one Block.
// The abstract state at an instruction is its frame stack: the expression,
// limitation and scanning frames the procedure has open, with the number of
// Descriptors each holds. Two paths reaching an instruction must agree on
// it, and no instruction takes more than its frame holds, so that what the
// interpreter reads below the top is always a Descriptor the code pushed.
#include "interp/verifier.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "builtins/keywords.h"
#include "builtins/routines.h"
#include "interp/opcodes.h"

namespace {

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

uint32_t get_word(std::span<const uint8_t> b, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

// Owner of each code byte.
enum : uint32_t {
  FREE = 0,
  INSIDE_INSTRUCTION = 1,
  INSIDE_BLOCK = 2,
  PROC_BLOCK = 3,
  CSET_BLOCK = 4,
  REAL_BLOCK = 5,
  FIRST_INSTRUCTION = 16,  // + index into instructions
};

enum class Entry : uint8_t { Procedure, Coexpr, Expr, Limit, Scan };

// One open frame and everything below it; interned, so that equal stacks
// have equal numbers.
struct Node {
  int32_t parent;
  uint32_t parent_height;  // Descriptors in the parent frame below this one
  Entry kind;
};

struct State {
  int32_t node;
  uint32_t height;  // Descriptors in the newest frame
  bool operator==(const State&) const = default;
};

struct Procedure {
  uint32_t block;
  word_t params, locals;
};

struct Instruction {
  State state;
  uint32_t procedure;
};

struct Refusal {
  uint32_t offset;
  std::string reason;
};

class Verifier {
 public:
  explicit Verifier(const CodeToVerify& in) : in_(in), owner_(in.code.size(), FREE) {
    nodes_.push_back({-1, 0, Entry::Procedure});
    nodes_.push_back({-1, 0, Entry::Coexpr});
    // Room for an instruction every few bytes, so that the table is never
    // copied as it grows (pages are touched only as it fills).
    instructions_.reserve(in.code.size() / 3 + 1);
  }

  VerifyResult run() {
    VerifyResult r;
    try {
      check_values(in_.globals, "global", true);
      check_values(in_.statics, "static", false);
      for (uint32_t p = 0; p < procedures_.size(); ++p) {
        uint32_t entry = static_cast<uint32_t>(read_field(procedures_[p].block, offsetof(ProcBlock, entry)));
        current_ = p;
        if (entry >= in_.code.size()) refuse(procedures_[p].block, "entry " + hex(entry) + " is outside the code");
        reach(procedures_[p].block, entry, {PROCEDURE_BASE, 0}, "entry");
        drain();
      }
    } catch (const Refusal& f) {
      r.ok = false;
      r.offset = f.offset;
      r.reason = f.reason;
      return r;
    }
    r.starts.assign(in_.code.size() / 8 + 1, 0);
    for (uint32_t k = 0; k < owner_.size(); ++k)
      if (owner_[k] >= FIRST_INSTRUCTION) r.starts[k / 8] |= uint8_t(1u << (k % 8));
    return r;
  }

 private:
  static constexpr int32_t PROCEDURE_BASE = 0, COEXPR_BASE = 1;

  static std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%" PRIx64, v);
    return b;
  }

  [[noreturn]] void refuse(uint32_t offset, const std::string& what) {
    std::string where;
    if (current_ < procedures_.size()) where = "procedure " + procedure_name(procedures_[current_].block) + ", ";
    throw Refusal{offset, where + "offset " + hex(offset) + ": " + what};
  }

  std::string procedure_name(uint32_t block) const {
    const uint32_t length = static_cast<uint32_t>(read_field(block, offsetof(ProcBlock, name)));
    const uint32_t offset = static_cast<uint32_t>(read_field(block, offsetof(ProcBlock, name) + 4));
    std::string name;
    if (offset < in_.strings.size() && length <= in_.strings.size() - offset)
      name.assign(reinterpret_cast<const char*>(in_.strings.data()) + offset, length < 40 ? length : 40);
    return name.empty() ? hex(block) : name;
  }

  word_t read_field(uint32_t block, size_t field) const { return static_cast<word_t>(get_word(in_.code, block + uint32_t(field))); }

  // ---- Stored values and Blocks ---------------------------------------------
  void check_values(std::span<const Descriptor> values, const char* kind, bool procedures_allowed) {
    for (size_t i = 0; i < values.size(); ++i) {
      const Descriptor& d = values[i];
      if (d.tag == NullTag || d.tag == IntegerTag) continue;
      if (d.tag != ProcTag) throw Refusal{0, std::string(kind) + " " + std::to_string(i) + " holds a value a file cannot hold"};
      // Only globals are relocated: a static is used as stored.
      if (!procedures_allowed) throw Refusal{0, std::string(kind) + " " + std::to_string(i) + " holds a procedure"};
      if (static_cast<word_t>(d.value) < 0) continue;  // a built-in function
      claim_procedure(d.value, i);
    }
  }

  void claim_procedure(uint32_t block, size_t global) {
    const std::string which = "global " + std::to_string(global) + ": procedure Block " + hex(block);
    if (block % 4 || uint64_t(block) + PROC_BLOCK_FIXED > in_.code.size()) throw Refusal{block, which + " is not inside the code"};
    if (owner_[block] == PROC_BLOCK) return;  // named by an earlier global
    const word_t params = read_field(block, offsetof(ProcBlock, param_count));
    const word_t locals = read_field(block, offsetof(ProcBlock, local_count));
    const word_t statics = read_field(block, offsetof(ProcBlock, static_count));
    const word_t first_static = read_field(block, offsetof(ProcBlock, first_static));
    if (read_field(block, offsetof(ProcBlock, type)) != TypeProc) throw Refusal{block, which + " is not a procedure Block"};
    uint64_t names = 0;
    const bool record = locals == -2;
    if (record) {
      if (params < 0 || params > int64_t(WORD_MAX_COUNT)) throw Refusal{block, which + ": bad field count"};
    } else {
      if (params < -int64_t(WORD_MAX_COUNT) || params > int64_t(WORD_MAX_COUNT) || locals < 0 || statics < 0 ||
          first_static < 0 || uint64_t(first_static) + uint64_t(statics) > in_.statics.size())
        throw Refusal{block, which + ": bad parameter, local or static counts"};
      names = uint64_t(params < 0 ? -params : params) + uint64_t(locals) + uint64_t(statics);
    }
    const uint64_t size = PROC_BLOCK_FIXED + 8 * names;
    if (block + size > in_.code.size()) throw Refusal{block, which + " runs past the code"};
    if (uint32_t(read_field(block, offsetof(ProcBlock, size))) != size && !record)
      throw Refusal{block, which + ": size word does not match its names"};
    claim_block(block, uint32_t(size), PROC_BLOCK, block);
    if (!record) procedures_.push_back({block, params < 0 ? -params : params, locals});
  }

  // Marks [at, at + bytes) as a Block of the given kind; the same Block may
  // be claimed again, nothing else may share its bytes.
  void claim_block(uint32_t at, uint32_t bytes, uint32_t kind, uint32_t from) {
    if (owner_[at] == kind) return;
    for (uint32_t k = at; k < at + bytes; ++k)
      if (owner_[k] != FREE) refuse(from, "Block at " + hex(at) + " overlaps " + (owner_[k] >= FIRST_INSTRUCTION || owner_[k] == INSIDE_INSTRUCTION ? "code" : "another Block"));
    owner_[at] = kind;
    for (uint32_t k = at + 1; k < at + bytes; ++k) owner_[k] = INSIDE_BLOCK;
  }

  // ---- Control paths ----------------------------------------------------------
  // Control reaches offset with state s (from the instruction at `from`).
  void reach(uint32_t from, int64_t target, State s, const char* what) {
    if (target < 0 || target >= int64_t(in_.code.size()))
      refuse(from, std::string(what) + " " + (target < 0 ? "-" + hex(uint64_t(-target)) : hex(uint64_t(target))) + " is outside the code");
    const uint32_t at = uint32_t(target);
    const uint32_t o = owner_[at];
    if (o >= FIRST_INSTRUCTION) {
      const Instruction& seen = instructions_[o - FIRST_INSTRUCTION];
      if (seen.procedure != current_) refuse(from, std::string(what) + " " + hex(at) + " is in another procedure");
      if (!(seen.state == s)) refuse(from, "the stack at " + hex(at) + " differs between the paths that reach it");
      return;
    }
    if (o != FREE) refuse(from, std::string(what) + " " + hex(at) + " is not an instruction");
    if (uint64_t(at) + 2 > in_.code.size()) refuse(from, std::string(what) + " " + hex(at) + " is not an instruction");
    const int op = static_cast<int16_t>(in_.code[at] | in_.code[at + 1] << 8);
    const int length = instruction_length(op);
    if (!length) refuse(at, "opcode " + std::to_string(op) + " is not an instruction");
    if (!stack_effects[op].in_file) refuse(at, std::string(opcode_info[op].name) + " is made only by the interpreter");
    if (uint64_t(at) + length > in_.code.size()) refuse(at, "instruction runs past the end of the code");
    for (uint32_t k = at + 1; k < at + uint32_t(length); ++k)
      if (owner_[k] != FREE) refuse(at, "instruction overlaps " + std::string(owner_[k] == INSIDE_INSTRUCTION || owner_[k] >= FIRST_INSTRUCTION ? "another instruction" : "a Block"));
    owner_[at] = FIRST_INSTRUCTION + uint32_t(instructions_.size());
    for (uint32_t k = at + 1; k < at + uint32_t(length); ++k) owner_[k] = INSIDE_INSTRUCTION;
    instructions_.push_back({s, current_});
    pending_.push_back(at);
  }

  void drain() {
    while (!pending_.empty()) {
      const uint32_t at = pending_.back();
      pending_.pop_back();
      step(at, instructions_[owner_[at] - FIRST_INSTRUCTION].state);
    }
  }

  int32_t node(int32_t parent, uint32_t parent_height, Entry kind) {
    auto [it, fresh] = node_ids_.try_emplace({parent, parent_height, kind}, int32_t(nodes_.size()));
    if (fresh) nodes_.push_back({parent, parent_height, kind});
    return it->second;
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
  State below(int32_t frame) const { return {nodes_[frame].parent, nodes_[frame].parent_height}; }

  void take(uint32_t at, State& s, uint32_t n) {
    if (s.height < n) refuse(at, "pops " + std::to_string(n) + " values from a frame holding " + std::to_string(s.height));
    s.height -= n;
  }

  int32_t operand(uint32_t at, int i) const { return static_cast<int32_t>(get_word(in_.code, at + 2 + 4 * uint32_t(i))); }

  void check_operands(uint32_t at, int op) {
    if (instruction_length(op) == 2) return;
    const Procedure& p = procedures_[current_];
    const uint32_t v = static_cast<uint32_t>(operand(at, 0));
    auto below_count = [&](uint64_t limit, const char* what) {
      if (v >= limit) refuse(at, std::string(what) + " " + std::to_string(int32_t(v)) + " is out of range");
    };
    switch (op) {
      case OP_ARG_VAR: below_count(uint64_t(p.params), "argument"); break;
      case OP_LOCAL_VAR: below_count(uint64_t(p.locals), "local"); break;
      case OP_GLOBAL_VAR_N: below_count(in_.globals.size(), "global"); break;
      case OP_STATIC_VAR_N: below_count(in_.statics.size(), "static"); break;
      case OP_FIELD: below_count(in_.field_count, "field"); break;
      case OP_CALL:
      case OP_MAKE_LIST: below_count(WORD_MAX_COUNT + 1, "count"); break;
      case OP_KEYWORD:
        if (int32_t(v) < 1 || int32_t(v) > KEYWORD_COUNT) refuse(at, "keyword " + std::to_string(int32_t(v)) + " is out of range");
        break;
      case OP_PUSH_STR_REL: {
        const uint32_t offset = static_cast<uint32_t>(operand(at, 1));
        if ((v & NotStringFlag) || offset > in_.strings.size() || v > in_.strings.size() - offset)
          refuse(at, "string of " + std::to_string(v) + " bytes at " + hex(offset) + " is outside the identifier strings");
        break;
      }
      case OP_PUSH_CSET_REL:
      case OP_PUSH_REAL_REL: {
        const bool cset = op == OP_PUSH_CSET_REL;
        const int64_t target = int64_t(at) + 6 + operand(at, 0);
        const uint32_t bytes = cset ? sizeof(CsetBlock) : sizeof(RealBlock);
        const char* what = cset ? "cset" : "real";
        if (target < 0 || target % 4 || target + bytes > int64_t(in_.code.size()))
          refuse(at, std::string(what) + " Block " + (target < 0 ? "-" + hex(uint64_t(-target)) : hex(uint64_t(target))) + " is not an aligned Block inside the code");
        const uint32_t b = uint32_t(target);
        if (get_word(in_.code, b) != (cset ? TypeCset : TypeReal))
          refuse(at, std::string(what) + " Block " + hex(b) + " does not have its type");
        if (cset) {
          const word_t size = static_cast<word_t>(get_word(in_.code, b + 4));
          int members = 0;
          for (int k = 0; k < CSET_WORDS; ++k)
            members += std::popcount(uint16_t(in_.code[b + 8 + 2 * k] | in_.code[b + 9 + 2 * k] << 8));
          if (size != -1 && size != members) refuse(at, "cset Block " + hex(b) + " has a wrong size");
        }
        claim_block(b, bytes, cset ? CSET_BLOCK : REAL_BLOCK, at);
        break;
      }
      default: break;
    }
  }

  void step(uint32_t at, State s) {
    const int op = static_cast<int16_t>(in_.code[at] | in_.code[at + 1] << 8);
    const int length = instruction_length(op);
    const uint32_t next = at + uint32_t(length);
    const int64_t target = length > 2 ? int64_t(next) + operand(at, length / 4 - 1) : 0;  // a rel operand is the last
    check_operands(at, op);
    if (op <= OPERATOR_COUNT) {
      take(at, s, uint32_t(operator_pops[op]));
      s.height += 1;
      reach(at, next, s, "next instruction");
      return;
    }
    const StackEffect e = stack_effects[op];
    if (e.procedure_only && root(s.node) != PROCEDURE_BASE) refuse(at, std::string(opcode_info[op].name) + " inside a co-expression body");
    take(at, s, e.pops == POPS_COUNT ? uint32_t(operand(at, 0)) + 1 : uint32_t(e.pops));
    s.height += uint32_t(e.pushes);
    switch (e.frame) {
      case FrameUse::None: break;
      case FrameUse::Open:
        if (op == OP_EXPR_BEGIN_REL) reach(at, target, s, "failure target");
        s = {node(s.node, s.height, Entry::Expr), 0};
        break;
      case FrameUse::OpenLimit: s = {node(s.node, s.height, Entry::Limit), 0}; break;
      case FrameUse::OpenScan:
        innermost_frame(at, s.node);  // scanning suspends: it needs an expression frame
        s = {node(s.node, s.height, Entry::Scan), 0};
        break;
      case FrameUse::CloseScan:
        if (nodes_[s.node].kind != Entry::Scan || s.height != 1) refuse(at, "SCAN_END without its scanning frame and one value");
        s = below(s.node);
        s.height += 1;
        break;
      case FrameUse::Close: s = below(innermost_frame(at, s.node)); break;
      case FrameUse::Leave:
        s = below(innermost_frame(at, s.node));
        s.height += 1;
        break;
      case FrameUse::LeaveLimit: {
        const int32_t f = innermost_frame(at, s.node);
        if (nodes_[f].kind != Entry::Limit || f != s.node) refuse(at, "LIMIT_SUSPEND outside a limitation frame");
        s = below(f);  // the value takes the counter's place
        break;
      }
      case FrameUse::SetFailure: reach(at, target, below(innermost_frame(at, s.node)), "failure target"); break;
      case FrameUse::ReadBelow:
        if (below(innermost_frame(at, s.node)).height < 1) refuse(at, "no value below the expression frame");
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
        reach(at, target, {COEXPR_BASE, 0}, "co-expression body");
        break;
      case Flow::Stop: break;
    }
  }

  const CodeToVerify& in_;
  std::vector<uint32_t> owner_;
  std::vector<Instruction> instructions_;
  std::vector<uint32_t> pending_;
  std::vector<Node> nodes_;
  std::map<std::tuple<int32_t, uint32_t, Entry>, int32_t> node_ids_;
  std::vector<Procedure> procedures_;
  uint32_t current_ = UINT32_MAX;
};

}  // namespace

VerifyResult verify_code(const CodeToVerify& in) {
  return Verifier(in).run();
}
