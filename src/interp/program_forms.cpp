// Running the programs of sites with reals, fields or ^ (site_forms.h): the
// whole expression computed first without a write, then, when every
// operator took its operands and every new real fits without a collection,
// the new real Blocks made in the order the instructions would make them
// and the slots written as the last instruction leaves them.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "interp/fused_forms.h"

namespace fused {
namespace {

using site_forms::Program;
using site_forms::Step;

// Neither zero nor a normal real, from its bits (a comparison would raise
// a flag for a denormal): an operand that raises a flag (a denormal), or a
// result that did (an infinity). Branch free, to be gathered over a program.
[[gnu::always_inline]] inline bool abnormal(double x) {
  const uint64_t b = std::bit_cast<uint64_t>(x);
  return ((b >> 52 & 0x7ff) - 1 >= 0x7fe) & (b << 1 != 0);
}

[[gnu::always_inline]] inline bool nonzero(double x) { return std::bit_cast<uint64_t>(x) << 1 != 0; }

// abnormal for a product or quotient z of x and y, also true for a result
// of the lowest exponent (which may have underflowed before rounding) and
// for zero from nonzero operands.
[[gnu::always_inline]] inline bool abnormal_product(double x, double y, double z) {
  const uint64_t b = std::bit_cast<uint64_t>(z);
  return ((b >> 52 & 0x7ff) - 2 >= 0x7fd) & ((b << 1 != 0) | (nonzero(x) & nonzero(y)));
}

// INTEGER, REAL (zero or normal where flags are checked), or any other value.
enum Sort : uint8_t { INTEGER, REAL, OTHER };

// The values on the way, a stack of leaves' values (existing ones) and
// operators' new ones: integers, or reals that get their Blocks once all
// has fitted.
struct Run {
  double x[site_forms::PROGRAM_STEPS];      // a real's value
  Descriptor d[site_forms::PROGRAM_STEPS];  // an existing value, or a new integer
  int8_t fresh[site_forms::PROGRAM_STEPS];  // the number of a new real's Block; -1 for none
  Sort sort[site_forms::PROGRAM_STEPS];
  double made[site_forms::PROGRAM_STEPS];  // the new reals, in the order of their Blocks
  int top = 0, made_count = 0;
  bool checking = fpe_handler_installed;
  bool saw_real = false;  // a leaf was a real

  [[gnu::always_inline]] void push(Descriptor v) {
    d[top] = v;
    fresh[top] = -1;
    if (v.is_integer()) {
      sort[top] = INTEGER;
    } else if (v.has_type(TypeReal)) {
      saw_real = true;
      x[top] = real_value(v);
      // (A value the flags forbid as an operand: only the routine takes it.)
      sort[top] = !checking || !abnormal(x[top]) ? REAL : OTHER;
    } else {
      sort[top] = OTHER;
    }
    ++top;
  }
  [[gnu::always_inline]] void push_real(int i, double z) {
    x[i] = z;
    sort[i] = REAL;
    fresh[i] = static_cast<int8_t>(made_count);
    made[made_count++] = z;
  }
  [[gnu::always_inline]] double real_at(int i) const { return sort[i] == REAL ? x[i] : d[i].integer(); }
};

// z = x op y for + - * / ^ (integer_exponent: y was an integer) on operands
// that are zero or normal, as the routine computes it; false when the
// routine must decide. Where flags are checked, a result is kept only when
// its value shows that it raised none and that none is raised when it is
// an operand: no overflow, no underflow (a product or quotient at or below
// the smallest normal magnitude, or zero from nonzero operands; a sum that
// small is exact but denormal), so that the flags need not be read; the
// flags a result refused raised are cleared, as they were on entry.
[[gnu::always_inline]] inline bool real_step(int op, double x, double y, bool integer_exponent, double& z,
                                             bool checking) {
  if (op == OP_POWER) {
    if ((x == 0.0 && y <= 0.0) || (x < 0.0 && !integer_exponent)) return false;
    // (Zero, normal or the largest real; the flags cleared.)
    z = library_power(x, y);
    return true;
  }
  bool holds;
  if (!fast_path::real_arithmetic(op, x, y, z, holds)) return false;
  if (!checking) return true;
  const bool kept = !(op == OP_ADD || op == OP_SUBTRACT ? abnormal(z) : abnormal_product(x, y, z));
  if (!kept) {
    fpe_settle(z);
    fpe_clear();
  }
  return kept;
}

// The offset of a FIELD_OF step's field in record (0: it has none). (One
// kind of record at a site as a rule: the offset is kept for the last.)
[[gnu::always_inline]] inline uint32_t field_offset(const Step& s, Descriptor record) {
  const addr_t kind = record.block<RecordBlock>()->constructor.value;
  if (kind != s.seen_kind) {
    s.seen_offset = fast_path::record_field_offset(record, s.field);
    s.seen_kind = kind;
  }
  return s.seen_offset;
}

// The variable a leaf step names, as its pushes (and FIELD) would leave
// it; false for a field of a value that is not a record with that field.
[[gnu::always_inline]] inline bool leaf_variable(const Step& s, addr_t pf, addr_t ab, Descriptor& var) {
  const addr_t place = (s.kind == site_forms::LOCAL ? pf : s.kind == site_forms::ARGUMENT ? ab : 0) +
                       static_cast<addr_t>(s.n);
  if (s.use == site_forms::VALUE) {
    var = Descriptor::of_var(place);
    return true;
  }
  const Descriptor record = load_desc(desc_at(place));
  if (!record.has_type(TypeRecord)) return false;
  const uint32_t offset = field_offset(s, record);
  if (!offset) return false;
  var = Descriptor::of_var(record.value + offset, offset / 4);
  return true;
}

[[gnu::always_inline]] inline bool push_leaf(Run& run, const Step& s, addr_t pf, addr_t ab) {
  if (s.use == site_forms::REAL_CONSTANT) {
    run.push(Descriptor::of_block(TypeReal, static_cast<addr_t>(s.n)));
  } else if (s.kind == site_forms::CONSTANT) {
    run.push(Descriptor::of_integer(s.n));
  } else {
    Descriptor var;
    if (!leaf_variable(s, pf, ab, var)) return false;
    run.push(load_desc(var.target()));
  }
  return true;
}

// a op b, the values at a and a + 1, as the operator's fast path or
// routine would compute them, the result at a and, for a comparison,
// whether it holds; false when only the routine can decide (or, for ^, when
// flags raised before it would be cleared by it).
bool apply_mixed(Run& run, int op, int a, bool& holds);

[[gnu::always_inline]] inline bool apply(Run& run, int op, int a, bool& holds) {
  const int b = a + 1;
  if (run.sort[a] != REAL || run.sort[b] != REAL || op == OP_POWER || (op >= OP_NUM_EQ && op <= OP_NUM_NE))
    return apply_mixed(run, op, a, holds);
  double z;
  if (!real_step(op, run.x[a], run.x[b], false, z, run.checking)) return false;
  run.push_real(a, z);
  return true;
}

[[gnu::noinline]] bool apply_mixed(Run& run, int op, int a, bool& holds) {
  const int b = a + 1;
  holds = true;
  if (run.sort[a] == OTHER || run.sort[b] == OTHER) return false;
  if (run.sort[a] == INTEGER && run.sort[b] == INTEGER) {
    if (op == OP_POWER) return false;
    Descriptor z;
    const int16_t rc = fast_path::integer_operation(op, run.d[a], run.d[b], z);
    if (rc == FAST_PATH_NOT_TAKEN) return false;
    holds = rc == RC_VALUE;
    run.d[a] = z;
    run.fresh[a] = -1;
    return true;
  }
  const double x = run.real_at(a), y = run.real_at(b);
  double z;
  if (op >= OP_NUM_EQ && op <= OP_NUM_NE) {
    // (Zero or normal operands: the comparison raises no flag.)
    fast_path::real_arithmetic(op, x, y, z, holds);
  } else if (!real_step(op, x, y, run.sort[b] == INTEGER, z, run.checking)) {
    return false;
  }
  run.push_real(a, z);
  return true;
}

// Runs steps [from, to) of p onto run's stack.
[[gnu::always_inline]] inline bool evaluate(Run& run, const Program& p, int from, int to, addr_t pf, addr_t ab) {
  for (int i = from; i < to; ++i) {
    const Step& s = p.steps[i];
    if (!s.op) {
      if (!push_leaf(run, s, pf, ab)) return false;
      continue;
    }
    bool holds;
    if (!apply(run, s.op, run.top - 2, holds)) return false;
    --run.top;
  }
  return true;
}

// The common case of a program none of whose leaves is other than a real
// and whose operators are + - * / ^, for an assignment: the new reals, one
// per operator, in made; false, with nothing changed, for anything else,
// which evaluate then sees. below is the value of an update's variable.
// Where flags are checked, every value is tested as real_step tests it,
// gathered and decided at the end (the flags then cleared, as they were on
// entry, for any result refused).
[[gnu::always_inline]] inline bool all_reals(const Program& p, addr_t pf, addr_t ab, Descriptor below,
                                             double* made, int& made_count) {
  double stack[site_forms::PROGRAM_STEPS];
  int top = 0, n = 0;
  bool bad = false;
  if (p.kind != site_forms::ASSIGN) {
    if (!below.has_type(TypeReal)) return false;
    stack[top++] = real_value(below);
    bad = abnormal(stack[0]);
  }
  bool taken = true;
  for (int i = p.first; i < p.count; ++i) {
    const Step& s = p.steps[i];
    if (!s.op) {
      Descriptor v;
      if (s.use == site_forms::REAL_CONSTANT) {
        v = Descriptor::of_block(TypeReal, static_cast<addr_t>(s.n));
      } else {
        Descriptor var;
        if (s.kind == site_forms::CONSTANT || !leaf_variable(s, pf, ab, var)) {
          taken = false;
          break;
        }
        v = load_desc(var.target());
        if (!v.has_type(TypeReal)) {
          taken = false;
          break;
        }
      }
      const double x = real_value(v);
      bad |= abnormal(x);
      stack[top++] = x;
      continue;
    }
    const double x = stack[top - 2], y = stack[top - 1];
    double z;
    if (s.op == OP_ADD) {
      z = x + y;
      bad |= abnormal(z);
    } else if (s.op == OP_SUBTRACT) {
      z = x - y;
      bad |= abnormal(z);
    } else if (s.op == OP_MULTIPLY) {
      z = x * y;
      bad |= abnormal_product(x, y, z);
    } else if (s.op == OP_DIVIDE && y != 0.0) {
      z = x / y;
      bad |= abnormal_product(x, y, z);
    } else if (s.op == OP_POWER && x > 0.0) {
      z = library_power(x, y);
    } else {
      taken = false;
      break;
    }
    made[n++] = z;
    stack[--top - 1] = z;
  }
  if (taken && p.kind != site_forms::ASSIGN) {
    double z;
    taken = real_step(p.op, stack[0], stack[1], false, z, false);
    if (taken) {
      made[n++] = z;
      bad |= p.op == OP_ADD || p.op == OP_SUBTRACT ? abnormal(z) : abnormal_product(stack[0], stack[1], z);
    }
  }
  if (fpe_handler_installed && bad) {
    if (n) fpe_settle(made[n - 1]);
    fpe_clear();
    return false;
  }
  made_count = n;
  return taken && n > 0;
}

}  // namespace

Outcome program_outcome(const site_forms::Form& f, Descriptor* slot, addr_t pf, addr_t ab) {
  const Outcome none{FAST_PATH_NOT_TAKEN, 0, 0};
  const Program& p = site_forms::programs[f.program - 1];
  Run run;
  // Flags raised before belong to what ran before; a flag raised here is
  // the instructions' to report, one by one.
  if (run.checking && fpe_raised()) return none;
  Descriptor var;
  if (p.kind == site_forms::OPERATION) {
    if (!evaluate(run, p, 0, p.first, pf, ab)) return none;
  } else if (p.kind == site_forms::UPDATE_REST) {
    var = load_desc(&slot[1]);
    if (!var.is_variable() || var.is_trapped()) return none;
  } else if (!leaf_variable(p.steps[0], pf, ab, var)) {
    return none;
  }
  if (p.kind != site_forms::OPERATION) {
    const Descriptor below = p.kind == site_forms::ASSIGN ? Descriptor{} : load_desc(var.target());
    if (all_reals(p, pf, ab, below, run.made, run.made_count)) {
      if (!reals_fit(run.made_count)) return none;
      const addr_t last = alloc_reals(run.made, run.made_count) + (run.made_count - 1) * sizeof(RealBlock);
      assign_plain(slot, var, Descriptor::of_block(TypeReal, last));
      return {RC_VALUE, OP_ASSIGN, f.end};
    }
    run.made_count = 0;
  }
  // UPDATE: the variable's value below the second operand.
  if (p.kind == site_forms::UPDATE || p.kind == site_forms::UPDATE_REST) run.push(load_desc(var.target()));
  if (!evaluate(run, p, p.first, p.count, pf, ab)) return none;
  // Without a real the instructions' own integer paths are faster than the
  // program: a site that keeps meeting only integers declines into NEVER.
  if (!run.saw_real) return none;
  // An OPERATION's operands stay in its slots 1 and 2.
  const Descriptor first = run.d[0], second = run.d[1];
  const int8_t first_fresh = run.fresh[0], second_fresh = run.fresh[1];
  bool holds = true;
  if (p.kind != site_forms::ASSIGN && !apply(run, p.op, 0, holds)) return none;
  if (run.made_count && !reals_fit(run.made_count)) return none;
  const addr_t blocks = run.made_count ? alloc_reals(run.made, run.made_count) : 0;
  const auto made = [&](Descriptor d, int8_t fresh) {
    return fresh < 0 ? d : Descriptor::of_block(TypeReal, blocks + fresh * static_cast<addr_t>(sizeof(RealBlock)));
  };
  const Descriptor result = made(run.d[0], run.fresh[0]);
  if (p.kind != site_forms::OPERATION) {
    assign_plain(slot, var, result);
    return {RC_VALUE, OP_ASSIGN, f.end};
  }
  store_desc(&slot[0], result);
  store_desc(&slot[1], made(first, first_fresh));
  store_desc(&slot[2], made(second, second_fresh));
  return {static_cast<int16_t>(holds ? RC_VALUE : RC_FAIL), p.op, f.end};
}

}  // namespace fused
