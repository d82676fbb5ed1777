// The fast pass of the code verifier. The tools lay a procedure's code out
// in address order from its entry, so one sweep from the entry decodes
// every instruction: one reached by falling through or by an earlier
// forward branch is checked, one that nothing has reached yet is only
// stepped over. A forward target waits in a dense array indexed from the
// entry until the sweep gets there; a backward target must be an
// instruction already checked, with the same state. The sweep of a
// procedure ends at the first instruction not reached with no target
// waiting.
// A frame is named by the instruction that opened it: an instruction has
// one state, so equal names mean equal frame stacks. Stacks equal in
// content but opened at different instructions are not recognised, and the
// pass gives up, as it does on anything else it cannot prove.
#include "interp/fast_verifier.h"

#include <algorithm>

namespace verifier_rules {
namespace {

// Everything the sweep needs of one opcode, in one entry of 8 bytes.
struct alignas(8) Step {
  uint8_t length = 0;
  uint8_t pops = 0;  // plus the count operand, masked by count_mask
  uint8_t pushes = 0;
  Bound bound = NO_BOUND;
  bool special = true;  // anything but a plain step to the next instruction
  bool check_operands = false;
  uint16_t count_mask = 0;
};

// Indexed by the opcode clamped to 127: entries past MAX_OPCODE are no
// instruction.
constexpr int STEP_ENTRIES = 128;
static_assert(MAX_OPCODE < STEP_ENTRIES);

std::array<Step, STEP_ENTRIES> make_steps() {
  const std::array<Rule, MAX_OPCODE + 1> rules = make_rules();
  std::array<Step, STEP_ENTRIES> t{};
  for (int op = 0; op <= MAX_OPCODE; ++op) {
    const Rule& r = rules[op];
    Step& s = t[op];
    if (!r.length) continue;  // special with length 0: the sweep gives up
    s.length = r.length;
    s.pops = r.pops;
    s.pushes = r.pushes;
    s.bound = r.bound;
    s.count_mask = r.count_pops ? 0xffff : 0;
    s.check_operands = r.other_operands;
    s.special = !r.simple;
  }
  return t;
}

enum class Kind : uint8_t { Procedure, Coexpr, Expr, Limit, Scan };

struct Node {
  int32_t parent;
  uint32_t parent_height;  // Descriptors in the parent frame below this one
  Kind kind;
  bool in_procedure;  // false inside a co-expression body
  int32_t frame;      // the innermost expression or limitation frame; -1 none
};

struct State {
  int32_t node;
  uint32_t height;
  bool operator==(const State&) const = default;
};

class Sweep {
 public:
  Sweep(std::span<const uint8_t> code, const uint64_t (&limits)[BOUND_KINDS], Bits& starts, FastWalk& out)
      : code_(code.data()), size_(code.size()), starts_(starts), out_(out) {
    static const std::array<Step, STEP_ENTRIES> all_steps = make_steps();
    steps_ = all_steps.data();
    std::copy(std::begin(limits), std::end(limits), limits_);
    limits_[NO_BOUND] = uint64_t(1) << 32;  // above every operand
    next_id_ = 1;                           // node 0 names no state: an empty cell
  }

  bool procedure(const FastProcedure& p) {
    const uint32_t entry = p.entry;
    if (entry % 2 || entry >= size_) return false;
    limits_[ARGUMENT] = p.params;
    limits_[LOCAL] = p.locals;
    // Node ids grow from one procedure to the next: cells holding an
    // earlier procedure's node are empty, and are never cleared.
    first_ = next_id_;
    nodes_.clear();
    nodes_.push_back({-1, 0, Kind::Procedure, true, -1});
    nodes_.push_back({-1, 0, Kind::Coexpr, false, -1});
    next_id_ += 2;
    base_ = entry;
    pending_ = 0;
    uint64_t bad = 0;  // a check failed: the procedure is given up at its end
    uint32_t at = entry;
    State s{first_, 0};
    for (;;) {
      State& cell = cell_at(at);
      if (cell.node >= first_) {  // a forward target waits here
        --pending_;
        bad |= !(cell == s);
      }
      cell = s;
      int op;
      uint32_t v;
      if (uint64_t(at) + 6 <= size_) [[likely]] {
        op = load16(at);
        v = load32(at + 2);
      } else {
        if (uint64_t(at) + 2 > size_) return false;
        op = load16(at);
        v = 0;  // an instruction with an operand does not fit
      }
      const Step& r = steps_[std::min(op, STEP_ENTRIES - 1)];
      bad |= v >= limits_[r.bound];
      const uint32_t pops = r.pops + (v & r.count_mask);
      bad |= s.height < pops;
      s.height = s.height - pops + r.pushes;
      starts_.set(at);
      uint32_t next = at + r.length;
      if (r.special) [[unlikely]] {
        if (!r.length || next > size_) return false;
        bool live = true;
        if (!special(at, op, r, s, live)) return false;
        if (!live) {
          // Step over what nothing reaches, up to a waiting target.
          for (;;) {
            if (!pending_) {
              if (bad) return false;
              out_.regions.push_back({entry, next});
              return true;
            }
            if (uint64_t(next) + 2 > size_) return false;
            const State& c = cell_at(next);
            if (c.node >= first_) {
              s = c;
              break;
            }
            const uint32_t length = steps_[std::min(load16(next), STEP_ENTRIES - 1)].length;
            if (!length || uint64_t(next) + length > size_) return false;
            next += length;
          }
        }
      }
      at = next;
    }
  }

 private:
  int load16(uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, code_ + at, 2);
    return v;
  }
  uint32_t load32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, code_ + at, 4);
    return v;
  }

  // The cell of an even offset at or after the entry.
  State& cell_at(uint32_t at) {
    const size_t i = (at - base_) / 2;
    if (i >= cells_.size()) [[unlikely]]
      cells_.resize(std::max(2 * cells_.size(), std::max<size_t>(i + 1, 1024)), State{0, 0});
    return cells_[i];
  }

  const Node& node(int32_t id) const { return nodes_[size_t(id - first_)]; }
  State below(int32_t frame) const { return {node(frame).parent, node(frame).parent_height}; }

  State open(State s, Kind kind) {
    const int32_t id = next_id_++;
    const Node& parent = node(s.node);
    nodes_.push_back({s.node, s.height, kind, parent.in_procedure, kind == Kind::Scan ? parent.frame : id});
    return {id, 0};
  }

  // Control may go from the instruction at `at` to target with state s.
  bool reach(uint32_t at, int64_t target, State s) {
    if (target < int64_t(base_) || target >= int64_t(size_) || target % 2) return false;
    State& cell = cell_at(uint32_t(target));
    if (target <= at) return cell.node >= first_ && cell == s;  // an instruction already checked
    if (cell.node >= first_) return cell == s;
    cell = s;
    ++pending_;
    return true;
  }

  // The frame change and control transfer of an instruction whose pops and
  // pushes are done; live becomes false when control does not fall through.
  bool special(uint32_t at, int op, const Step& r, State& s, bool& live) {
    if (r.check_operands) out_.operand_checks.push_back({at, op});
    const StackEffect e = stack_effects[op];
    if (e.procedure_only && !node(s.node).in_procedure) return false;
    const uint32_t next = at + r.length;
    const int64_t target = r.length == 6 ? int64_t(next) + int32_t(load32(at + 2)) : 0;  // a rel operand
    const int32_t frame = node(s.node).frame;
    switch (e.frame) {
      case FrameUse::None: break;
      case FrameUse::Open:
        if (op == OP_EXPR_BEGIN_REL && !reach(at, target, s)) return false;
        s = open(s, Kind::Expr);
        break;
      case FrameUse::OpenLimit: s = open(s, Kind::Limit); break;
      case FrameUse::OpenScan:
        if (frame < 0) return false;
        s = open(s, Kind::Scan);
        break;
      case FrameUse::CloseScan:
        if (node(s.node).kind != Kind::Scan || s.height != 1) return false;
        s = below(s.node);
        s.height += 1;
        break;
      case FrameUse::Close:
      case FrameUse::Leave:
        if (frame < 0) return false;
        s = below(frame);
        s.height += e.frame == FrameUse::Leave;
        break;
      case FrameUse::LeaveLimit:
        if (frame < 0 || frame != s.node || node(frame).kind != Kind::Limit) return false;
        s = below(frame);
        break;
      case FrameUse::SetFailure:
        if (frame < 0 || !reach(at, target, below(frame))) return false;
        break;
      case FrameUse::ReadBelow:
        if (frame < 0 || below(frame).height < 1) return false;
        break;
    }
    switch (e.flow) {
      case Flow::Next: return true;
      case Flow::Jump: live = false; return reach(at, target, s);
      case Flow::Both: return reach(at, target, s);
      case Flow::CoexprBody: return reach(at, target, State{first_ + 1, 0});
      case Flow::Stop: live = false; return true;
    }
    return false;
  }

  const uint8_t* code_;
  const size_t size_;
  Bits& starts_;
  FastWalk& out_;
  const Step* steps_;
  uint64_t limits_[BOUND_KINDS];
  std::vector<Node> nodes_;  // the current procedure's, from first_
  int32_t next_id_;
  std::vector<State> cells_;  // the current procedure's, one per halfword from its entry
  uint32_t base_ = 0;
  int32_t first_ = 0;  // the current procedure's base node
  uint32_t pending_ = 0;
};

}  // namespace

bool fast_walk(std::span<const uint8_t> code, std::span<const FastProcedure> procedures,
               const uint64_t (&limits)[BOUND_KINDS], Bits& starts, FastWalk& out) {
  Sweep sweep(code, limits, starts, out);
  for (const FastProcedure& p : procedures)
    if (!sweep.procedure(p)) return false;
  return true;
}

}  // namespace verifier_rules
