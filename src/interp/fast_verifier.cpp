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

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

namespace verifier_rules {
namespace {

// What the sweep does with an instruction beyond its pops and pushes. The
// frequent ones have a case of their own; the rest take the general one.
enum class Action : uint8_t {
  Plain,     // falls through, no frame change
  Check,     // as Plain, with operands the caller checks afterwards
  Open,      // an expression frame without a failure target
  OpenFail,  // an expression frame and its failure target
  Close,     // leaves the innermost expression frame
  Jump,      // to its target only
  Stop,      // nowhere
  ProcStop,  // nowhere; not in a co-expression body
  General,
  Invalid,  // not an instruction of a file
};

// Everything the sweep needs of one opcode, in one entry of 8 bytes.
struct alignas(8) Step {
  uint8_t length = 0;
  uint8_t pops = 0;  // plus the count operand, masked by count_mask
  uint8_t pushes = 0;
  Bound bound = NO_BOUND;
  Action action = Action::Invalid;
  bool check_operands = false;
  uint16_t count_mask = 0;
};

// Indexed by the opcode clamped to 127: entries past MAX_OPCODE are no
// instruction.
constexpr int STEP_ENTRIES = 128;
static_assert(MAX_OPCODE < STEP_ENTRIES);

Action action_of(const Rule& r, const StackEffect& e) {
  if (r.simple) return Action::Plain;
  if (r.other_operands) return e.frame == FrameUse::None && e.flow == Flow::Next ? Action::Check : Action::General;
  if (e.procedure_only) return e.frame == FrameUse::None && e.flow == Flow::Stop ? Action::ProcStop : Action::General;
  if (e.frame == FrameUse::Open && e.flow == Flow::Next) return r.length == 2 ? Action::Open : Action::OpenFail;
  if (e.frame == FrameUse::Close && e.flow == Flow::Next) return Action::Close;
  if (e.frame == FrameUse::None && e.flow == Flow::Jump) return Action::Jump;
  if (e.frame == FrameUse::None && e.flow == Flow::Stop) return Action::Stop;
  return Action::General;
}

std::array<Step, STEP_ENTRIES> make_steps() {
  const std::array<Rule, MAX_OPCODE + 1> rules = make_rules();
  std::array<Step, STEP_ENTRIES> t{};
  for (int op = 0; op <= MAX_OPCODE; ++op) {
    const Rule& r = rules[op];
    Step& s = t[op];
    if (!r.length) continue;
    s.length = r.length;
    s.pops = r.pops;
    s.pushes = r.pushes;
    s.bound = r.bound;
    s.count_mask = r.count_pops ? 0xffff : 0;
    s.check_operands = r.other_operands;
    s.action = action_of(r, stack_effects[op]);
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
  }

  // The sweep's state lives in locals, so that it stays in registers.
  bool procedure(const FastProcedure& p) {
    const uint32_t entry = p.entry;
    const size_t size = size_;
    if (entry % 2 || entry >= size) return false;
    // The code stops before the next Block (past it the sweep gives up): its
    // cells are sized for that at once, so that none is copied or touched
    // afresh as they would grow, and the sweep never checks for room.
    if (p.end <= entry) return false;
    reserve((p.end - entry) / 2 + 1);
    State* const cells = cells_.data();
    uint64_t limits[BOUND_KINDS];
    std::copy(std::begin(limits_), std::end(limits_), limits);
    limits[ARGUMENT] = p.params;
    limits[LOCAL] = p.locals;
    // Node ids grow from one procedure to the next: cells holding an
    // earlier procedure's node are empty, and are never cleared.
    const int32_t first = first_ = next_id_;
    nodes_.clear();
    nodes_.push_back({-1, 0, Kind::Procedure, true, -1});
    nodes_.push_back({-1, 0, Kind::Coexpr, false, -1});
    next_id_ += 2;
    const uint8_t* const code = code_;
    const Step* const steps = steps_;
    uint32_t pending = 0;  // forward targets not yet swept
    uint64_t bad = 0;      // a check failed: the procedure is given up at its end
    uint32_t at = entry;
    int32_t node = first;
    uint32_t height = 0;
    // The starts of the 64 bytes from word * 64, kept in a register.
    uint32_t word = at / 64;
    uint64_t bits = 0;

    // Control may go from the instruction at `at` to target with state s.
    auto reach = [&](int64_t target, State s) {
      if (target < int64_t(entry) || target >= int64_t(p.end) || target % 2) return false;
      State& c = cells[size_t(target - entry) / 2];
      if (target <= at) return c.node >= first && c == s;  // an instruction already checked
      if (c.node >= first) return c == s;
      c = s;
      ++pending;
      return true;
    };

    // The length of the instruction at q (0 past the code). The start after
    // the next instruction is found from the bytes at `at`, by the length
    // of the next's three possible places, chosen by the current one's: the
    // chain of starts does not wait for the next opcode's load and lookup.
    auto length_at = [&](uint32_t q) -> uint32_t {
      return uint64_t(q) + 2 <= size ? steps[load16(code + q) & (STEP_ENTRIES - 1)].length : 0;
    };
    uint32_t ahead = at + length_at(at);  // the start after at
    for (;;) {
      if (at >= p.end) return false;
      State& c = cells[(at - entry) / 2];
      if (c.node >= first) {  // a forward target waits here
        --pending;
        bad |= (c.node != node) | (c.height != height);
      }
      c = {node, height};
      int op;
      uint32_t v;
      uint32_t after;  // the start after ahead
      if (uint64_t(at) + 16 <= size) [[likely]] {
        uint64_t w0, w1;
        std::memcpy(&w0, code + at, 8);
        std::memcpy(&w1, code + at + 8, 8);
        op = int(w0 & 0xffff);
        v = uint32_t(w0 >> 16);
        const uint32_t l0 = ahead - at;
        after = ahead + (l0 == 2   ? steps[(w0 >> 16) & (STEP_ENTRIES - 1)].length
                         : l0 == 6 ? steps[(w0 >> 48) & (STEP_ENTRIES - 1)].length
                                   : steps[(w1 >> 16) & (STEP_ENTRIES - 1)].length);
      } else {
        if (uint64_t(at) + 2 > size) return false;
        op = load16(code + at);
        v = uint64_t(at) + 6 <= size ? load32(code + at + 2) : 0;  // 0: an instruction with an operand does not fit
        after = ahead + length_at(ahead);
      }
      if (op >= STEP_ENTRIES) return false;  // looked ahead as another
      const Step r = steps[op];
      bad |= v >= limits[r.bound];
      const uint32_t pops = r.pops + (v & r.count_mask);
      bad |= height < pops;
      height = height - pops + r.pushes;
      if (at / 64 != word) {
        flush(word, bits);
        word = at / 64;
        bits = 0;
      }
      bits |= uint64_t(1) << (at % 64);
      uint32_t next = at + r.length;
      if (next > size) return false;
      switch (r.action) {
        case Action::Plain: break;
        case Action::Check: out_.operand_checks.push_back({at, op}); break;
        case Action::Open:
          node = open(node, height, Kind::Expr);
          height = 0;
          break;
        case Action::OpenFail:
          if (!reach(int64_t(next) + int32_t(v), {node, height})) return false;
          node = open(node, height, Kind::Expr);
          height = 0;
          break;
        case Action::Close: {
          const Node& n = nodes_[size_t(node - first)];
          if (n.frame < 0) return false;
          const Node& f = nodes_[size_t(n.frame - first)];
          node = f.parent;
          height = f.parent_height;
          break;
        }
        case Action::Jump:
          if (!reach(int64_t(next) + int32_t(v), {node, height})) return false;
          goto unreached;
        case Action::ProcStop:
          if (!nodes_[size_t(node - first)].in_procedure) return false;
          goto unreached;
        case Action::Stop: goto unreached;
        case Action::General: {
          State s{node, height};
          const Transfer t = general(at, op, r, s);
          if (t.flow == Transfer::GiveUp || (t.has_target && !reach(t.target, t.state))) return false;
          node = s.node;
          height = s.height;
          if (t.flow == Transfer::Nowhere) goto unreached;
          break;
        }
        case Action::Invalid: return false;
      }
      at = ahead;  // next, known a step before
      ahead = after;
      continue;
    unreached:
      // Step over what nothing reaches, up to a waiting target.
      for (;;) {
        if (!pending) {
          flush(word, bits);
          if (bad) return false;
          out_.regions.push_back({entry, next});
          return true;
        }
        if (next >= p.end) return false;
        const State& w = cells[(next - entry) / 2];
        if (w.node >= first) {
          node = w.node;
          height = w.height;
          break;
        }
        const uint32_t length = steps[std::min(load16(code + next), STEP_ENTRIES - 1)].length;
        if (!length || uint64_t(next) + length > size) return false;
        next += length;
      }
      at = next;
      ahead = at + length_at(at);
    }
  }

 public:
  // Starts in this word of `starts` are gathered in shared_bits instead.
  uint32_t shared_word = UINT32_MAX;
  uint64_t shared_bits = 0;

 private:
  static int load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  // The word another sweep may write too (see fast_walk) is kept apart.
  void flush(uint32_t word, uint64_t bits) {
    if (word == shared_word) [[unlikely]]
      shared_bits |= bits;
    else
      starts_.set_word(word, bits);
  }

  // Cells for a procedure of n halfwords. Fresh ones are zero (empty), and
  // stale ones need not be kept. They are written before they are read (a
  // page first read maps the zero page and faults again at the first write).
  void reserve(size_t n) {
    if (n <= capacity_) return;
    n = std::max(n, 2 * capacity_);
    cells_.assign(n, State{0, 0});
    capacity_ = n;
  }

  const Node& node(int32_t id) const { return nodes_[size_t(id - first_)]; }
  State below(int32_t frame) const { return {node(frame).parent, node(frame).parent_height}; }

  int32_t open(int32_t parent_id, uint32_t height, Kind kind) {
    const int32_t id = next_id_++;
    const Node& parent = node(parent_id);
    nodes_.push_back({parent_id, height, kind, parent.in_procedure, kind == Kind::Scan ? parent.frame : id});
    return id;
  }

  // Where control goes after an instruction of the general case.
  struct Transfer {
    enum Flow : uint8_t { GiveUp, Next, Nowhere } flow = GiveUp;
    bool has_target = false;
    int64_t target = 0;
    State state{};
  };

  // The frame change and control transfer of an instruction whose pops and
  // pushes are done (each has at most one target).
  [[gnu::always_inline]] Transfer general(uint32_t at, int op, const Step& r, State& s) {
    Transfer t;
    if (r.check_operands) out_.operand_checks.push_back({at, op});
    const StackEffect e = stack_effects[op];
    if (e.procedure_only && !node(s.node).in_procedure) return t;
    const int64_t target = r.length == 6 ? int64_t(at) + 6 + int32_t(load32(code_ + at + 2)) : 0;  // a rel operand
    auto to = [&](State st) {
      t.has_target = true;
      t.target = target;
      t.state = st;
    };
    const int32_t frame = node(s.node).frame;
    switch (e.frame) {
      case FrameUse::None: break;
      case FrameUse::Open:
        if (op == OP_EXPR_BEGIN_REL) to(s);
        s = {open(s.node, s.height, Kind::Expr), 0};
        break;
      case FrameUse::OpenLimit: s = {open(s.node, s.height, Kind::Limit), 0}; break;
      case FrameUse::OpenScan:
        if (frame < 0) return t;
        s = {open(s.node, s.height, Kind::Scan), 0};
        break;
      case FrameUse::CloseScan:
        if (node(s.node).kind != Kind::Scan || s.height != 1) return t;
        s = below(s.node);
        s.height += 1;
        break;
      case FrameUse::Close:
      case FrameUse::Leave:
        if (frame < 0) return t;
        s = below(frame);
        s.height += e.frame == FrameUse::Leave;
        break;
      case FrameUse::LeaveLimit:
        if (frame < 0 || frame != s.node || node(frame).kind != Kind::Limit) return t;
        s = below(frame);
        break;
      case FrameUse::SetFailure:
        if (frame < 0) return t;
        to(below(frame));
        break;
      case FrameUse::ReadBelow:
        if (frame < 0 || below(frame).height < 1) return t;
        break;
    }
    t.flow = Transfer::Next;
    switch (e.flow) {
      case Flow::Next: break;
      case Flow::Jump:
        t.flow = Transfer::Nowhere;
        to(s);
        break;
      case Flow::Both: to(s); break;
      case Flow::CoexprBody: to({first_ + 1, 0}); break;
      case Flow::Stop: t.flow = Transfer::Nowhere; break;
    }
    return t;
  }

  const uint8_t* code_;
  const size_t size_;
  Bits& starts_;
  FastWalk& out_;
  const Step* steps_;
  uint64_t limits_[BOUND_KINDS];
  size_t capacity_ = 0;       // halfwords of a procedure the cells have room for
  std::vector<State> cells_;  // the current procedure's, one per halfword from its entry
  std::vector<Node> nodes_;   // the current procedure's, from first_
  int32_t next_id_ = 1;       // node 0 names no state: an empty cell
  int32_t first_ = 0;         // the current procedure's base node
};

// Below this much code one sweep does it all: starting threads costs more
// than they save.
constexpr size_t THREADED_FROM = 512 * 1024;
constexpr size_t MAX_THREADS = 4;
constexpr uint64_t MIN_RUN = 64 * 1024;  // bytes worth a thread of their own

// How many sweeps run side by side: one for small code, or when the
// process may run on one processor only.
size_t sweep_count(std::span<const uint8_t> code, size_t procedures) {
  if (code.size() < THREADED_FROM || procedures < 2) return 1;
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::min({MAX_THREADS, size_t(CPU_COUNT(&cpus)), procedures});
}

// Procedures [from, to) of the list, swept by one thread.
struct Chunk {
  size_t from = 0, to = 0;
  FastWalk out;
  uint32_t shared_word = UINT32_MAX;
  uint64_t shared_bits = 0;
  bool ok = false;
};

// Procedures in order of entry.
void sweep_chunk(std::span<const uint8_t> code, std::span<const FastProcedure> procedures,
                 const uint64_t (&limits)[BOUND_KINDS], Bits& starts, Chunk& c) {
  try {
    Sweep sweep(code, limits, starts, c.out);
    sweep.shared_word = c.shared_word;
    c.ok = true;
    // Code stops before the next chunk's first entry: what would run on is
    // refused anyway as overlapping, and the chunks' bytes stay apart.
    const uint32_t limit = c.to < procedures.size() ? procedures[c.to].entry : UINT32_MAX;
    for (size_t i = c.from; i < c.to && c.ok; ++i) {
      FastProcedure p = procedures[i];
      p.end = std::min(p.end, limit);
      c.ok = sweep.procedure(p);
    }
    c.shared_bits = sweep.shared_bits;
  } catch (const std::bad_alloc&) {
    c.ok = false;  // the exact pass decides
  }
}

}  // namespace

// Procedures are independent in this pass: with large code, runs of them
// in address order, of about equal size, are swept on threads of their own.
// Each run writes the starts between its first entry and the next run's;
// the one word it may share with the run before is gathered apart and
// merged after the join. Success and the starts are those of one sweep over
// the list (the order only changes which Block claim fails first, and any
// failure leaves the decision to the exact pass).
bool fast_walk(std::span<const uint8_t> code, std::span<const FastProcedure> listed,
               const uint64_t (&limits)[BOUND_KINDS], Bits& starts, FastWalk& out) {
  auto one_sweep = [&] {
    Sweep sweep(code, limits, starts, out);
    for (const FastProcedure& p : listed)
      if (!sweep.procedure(p)) return false;
    return true;
  };
  const size_t n = sweep_count(code, listed.size());
  if (n == 1) return one_sweep();
  std::vector<FastProcedure> procedures(listed.begin(), listed.end());
  std::sort(procedures.begin(), procedures.end(),
            [](const FastProcedure& a, const FastProcedure& b) { return a.entry < b.entry; });
  // A procedure weighs the bytes up to its end or the next entry.
  uint64_t total = 0;
  std::vector<uint64_t> below(procedures.size() + 1, 0);  // the weight of the procedures before i
  for (size_t i = 0; i < procedures.size(); ++i) {
    const FastProcedure& p = procedures[i];
    const uint32_t end = i + 1 < procedures.size() ? std::min(p.end, procedures[i + 1].entry) : p.end;
    total += end > p.entry ? end - p.entry : 0;
    below[i + 1] = total;
  }
  // A run lighter than MIN_RUN joins the next (the last, the one before):
  // one large procedure is swept alone.
  std::vector<Chunk> chunks;
  for (size_t k = 1, from = 0; k <= n; ++k) {
    size_t to = procedures.size();
    if (k < n) {
      to = size_t(std::lower_bound(below.begin() + ptrdiff_t(from) + 1, below.end(), total * k / n) - below.begin());
      if (to >= procedures.size() || below[to] - below[from] < MIN_RUN) continue;
    }
    chunks.emplace_back().from = from;
    chunks.back().to = to;
    from = to;
  }
  if (chunks.size() > 1 && below[chunks.back().to] - below[chunks.back().from] < MIN_RUN) {
    chunks[chunks.size() - 2].to = chunks.back().to;
    chunks.pop_back();
  }
  if (chunks.size() == 1) return one_sweep();
  for (size_t k = 1; k < chunks.size(); ++k) chunks[k].shared_word = procedures[chunks[k].from].entry / 64;
  std::vector<std::thread> threads;
  threads.reserve(chunks.size() - 1);
  size_t started = 1;
  for (; started < chunks.size(); ++started) {
    try {
      threads.emplace_back(sweep_chunk, code, std::span<const FastProcedure>(procedures), std::cref(limits),
                           std::ref(starts), std::ref(chunks[started]));
    } catch (const std::system_error&) {
      break;  // the rest run here
    }
  }
  sweep_chunk(code, procedures, limits, starts, chunks[0]);
  for (size_t k = started; k < chunks.size(); ++k) sweep_chunk(code, procedures, limits, starts, chunks[k]);
  for (std::thread& t : threads) t.join();
  for (const Chunk& c : chunks)
    if (!c.ok) return false;
  for (const Chunk& c : chunks) {
    if (c.shared_word != UINT32_MAX) starts.set_word(c.shared_word, c.shared_bits);
    out.regions.insert(out.regions.end(), c.out.regions.begin(), c.out.regions.end());
    out.operand_checks.insert(out.operand_checks.end(), c.out.operand_checks.begin(), c.out.operand_checks.end());
  }
  return true;
}

}  // namespace verifier_rules
