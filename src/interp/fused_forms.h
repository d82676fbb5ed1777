// Common instruction sequences the loop runs as one step. Each either ends
// exactly as its instructions would (the stack, the variables, and cur_op
// and cur_args as its last operation leaves them) or changes nothing, and
// the instructions then run one by one: whenever an operand is not a plain
// integer, a result would overflow, or a push would need the stack check.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "interp/loop_generators.h"
#include "interp/opcodes.h"
#include "interp/stack.h"
#include "operators/fast_paths.h"

// The places of local n and argument n of the running procedure, whose
// frame is at pf and slot 0 at ab.
[[gnu::always_inline]] inline addr_t local_var_place(addr_t pf, word_t n) {
  return pf + 4 * ProcFrame::words + 8 * static_cast<addr_t>(n);
}
[[gnu::always_inline]] inline addr_t arg_var_place(addr_t ab, word_t n) { return ab + 8 * static_cast<addr_t>(n + 1); }

namespace fused {

// ASSIGN; DROP with the stack as it stands: the assignment of a generator's
// result (on top) to a plain variable below it, as in every v := a to b.
// pc is at the ASSIGN; on success it is past the DROP.
[[gnu::always_inline]] inline bool assign_drop(addr_t& sp, addr_t& pc) {
  if (read_half(pc) != OP_ASSIGN || read_half(pc + 2) != OP_DROP) return false;
  addr_t a = desc_below_top(sp, 2);
  Descriptor* slot = desc_at(a);
  if (load_desc(&slot[2]).is_variable() || fast_path::assign(slot) != RC_VALUE) return false;
  cur_op = OP_ASSIGN;
  cur_args = a;
  sp = a - 4;
  pc += 4;
  return true;
}

// ---- Expressions of plain integers --------------------------------------
// A short run of pushes and integer operators, evaluated without pushing:
// the operands are constants or plain variables, every operator takes its
// fast path, and only the last operation's slots are written, as its
// instructions leave them (an error report reads them through cur_args).

// Room a fused expression needs above the stack top: every push it saves
// must fit, as the instructions one by one would check (a generous bound on
// their deepest stack: a frame and twelve Descriptors).
constexpr addr_t EXPRESSION_ROOM = 16 + 8 * 12;

// The Descriptor a push of a constant or of a plain variable leaves; pc is
// at the push and moves past it. False for any other instruction. (Tests,
// not a switch: see integer_operation.) pf and ab are as for the places,
// here and below.
[[gnu::always_inline]] inline bool pushed(addr_t& pc, Descriptor& d, addr_t pf, addr_t ab) {
  const int16_t op = static_cast<int16_t>(read_half(pc));
  if (op == OP_LOCAL_VAR) {
    d = Descriptor::of_var(local_var_place(pf, read_word(pc + 2)));
  } else if (op == OP_PUSH_INT) {
    d = Descriptor::of_integer(read_word(pc + 2));
  } else if (op == OP_ARG_VAR) {
    d = Descriptor::of_var(arg_var_place(ab, read_word(pc + 2)));
  } else if (op == OP_PUSH_ONE || op == OP_PUSH_MINUS_ONE) {
    d = Descriptor::of_integer(op == OP_PUSH_ONE ? 1 : -1);
    pc += 2;
    return true;
  } else if (op == OP_GLOBAL_VAR || op == OP_STATIC_VAR) {
    d = Descriptor::of_var(static_cast<addr_t>(read_word(pc + 2)));
  } else {
    return false;
  }
  pc += 6;
  return true;
}

[[gnu::always_inline]] inline bool is_arithmetic(int16_t op) {
  return op == OP_ADD || op == OP_SUBTRACT || op == OP_MULTIPLY || op == OP_DIVIDE || op == OP_REMAINDER;
}
// The operators that can end a fused expression.
[[gnu::always_inline]] inline bool is_final(int16_t op) {
  return op == OP_ASSIGN || is_arithmetic(op) || (op >= OP_NUM_EQ && op <= OP_NUM_NE);
}

// The value of an operand the loop would leave in a slot: a push, or with
// Depth > 0 an arithmetic operation on two operands of Depth - 1 (PUSH_NULL,
// the operands, the operator). pc moves past it.
template <int Depth>
[[gnu::always_inline]] inline bool operand_value(addr_t& pc, Descriptor& value, addr_t pf, addr_t ab) {
  if constexpr (Depth > 0) {
    if (read_half(pc) == OP_PUSH_NULL) {
      addr_t q = pc + 2;
      Descriptor a, b;
      if (!operand_value<Depth - 1>(q, a, pf, ab) || !operand_value<Depth - 1>(q, b, pf, ab)) return false;
      const int16_t op = static_cast<int16_t>(read_half(q));
      if (!is_arithmetic(op) || fast_path::integer_operation(op, a, b, value) != RC_VALUE) return false;
      pc = q + 2;
      return true;
    }
  }
  Descriptor d;
  return pushed(pc, d, pf, ab) && fast_path::plain_value(d, value);
}

// An expression is taken only when the instruction after it is then (any
// when 0): nothing is stored before that is known.
[[gnu::always_inline]] inline bool followed_by(addr_t pc, int16_t then) { return !then || read_half(pc) == then; }

// ---- Sites read once ----------------------------------------------------
// A PUSH_NULL or EXPR_BEGIN_NOFAIL whose instructions can never be a fused
// expression is read once, when it is first not taken, and marked, so that
// afterwards it costs one test; one whose instructions fit is tried until
// its values have declined DECLINES times in a row (operands that are not
// integers, reals as a rule, where trying costs more than it saves), and
// is then marked so too. A mark is a hint only (an unmarked site is simply
// tried), and the
// code is never rewritten into or out of a fused form, except that a
// GLOBAL_VAR_N or STATIC_VAR_N becomes a push when it first runs: a site
// that needs one is left unmarked.
// FITS + n: fits, and its values declined the last n times.
enum SiteMark : uint8_t { UNREAD, NEVER, FITS };
constexpr uint8_t DECLINES = 16;

// One mark per halfword of the image below end, the end of the code
// area, so that a look-up needs no base: the code area and the boot code
// below it are all there is to mark.
// (calloc: pages of marks never written, below the code area, take no
// memory.)
inline uint8_t* site_mark_table = nullptr;
inline addr_t site_mark_end = 0;
inline addr_t site_mark_code_base = 0;

[[gnu::always_inline]] inline uint8_t site_mark(addr_t at) {
  return at < site_mark_end ? site_mark_table[at >> 1] : UNREAD;
}

// The length of the push at pc that pushed() takes; 0 for any other
// instruction, and maybe set for one that can become such a push.
inline addr_t push_shape(addr_t pc, bool& maybe) {
  addr_t q = pc;
  Descriptor unused;
  if (pushed(q, unused, 0, 0)) return q - pc;  // no place is looked at
  const int16_t op = static_cast<int16_t>(read_half(pc));
  if (op == OP_GLOBAL_VAR_N || op == OP_STATIC_VAR_N) maybe = true;
  return 0;
}
// The end of the instructions of an operand operand_value<Depth> takes; 0
// when they are none.
template <int Depth>
inline addr_t operand_shape(addr_t pc, bool& maybe) {
  if constexpr (Depth > 0) {
    if (read_half(pc) == OP_PUSH_NULL) {
      addr_t q = operand_shape<Depth - 1>(pc + 2, maybe);
      if (q) q = operand_shape<Depth - 1>(q, maybe);
      return q && is_arithmetic(static_cast<int16_t>(read_half(q))) ? q + 2 : 0;
    }
  }
  const addr_t n = push_shape(pc, maybe);
  return n ? pc + n : 0;
}
// The mark of the expression at pc (just past its PUSH_NULL) followed by
// then, as expression() reads it.
// The rest of v op:= x after its DUP_SLOT (at pc), as update() reads it.
inline bool update_fits(addr_t pc, int16_t then, bool& maybe) {
  const addr_t e = operand_shape<2>(pc, maybe);
  return e && is_arithmetic(static_cast<int16_t>(read_half(e))) && read_half(e + 2) == OP_ASSIGN &&
         followed_by(e + 4, then);
}
inline SiteMark expression_shape(addr_t pc, int16_t then) {
  bool maybe = false, fits;
  addr_t q = operand_shape<1>(pc, maybe);
  if (q && read_half(pc) != OP_PUSH_NULL && read_half(q) == OP_DUP_SLOT) {
    fits = update_fits(q + 2, then, maybe);
  } else {
    if (q) q = operand_shape<1>(q, maybe);
    fits = q && is_final(static_cast<int16_t>(read_half(q))) && followed_by(q + 2, then);
  }
  return fits ? FITS : maybe ? UNREAD : NEVER;
}
// What follows a site: an expression (at a PUSH_NULL or EXPR_BEGIN_NOFAIL),
// or the rest of v op:= x (at a DUP_SLOT).
enum class Shape : uint8_t { EXPRESSION, UPDATE };

// Marks the site at, whose expression begins at pc (0: there is none),
// after it was not taken.
[[gnu::cold, gnu::noinline]] inline void read_site(addr_t at, addr_t pc, int16_t then, Shape shape) {
  if (site_mark_code_base != program.code_base || site_mark_end != program.records) {
    // A program loaded since: marks of its own.
    std::free(site_mark_table);
    site_mark_table = static_cast<uint8_t*>(std::calloc(program.records / 2 + 1, 1));
    site_mark_code_base = program.code_base;
    site_mark_end = site_mark_table ? program.records : 0;
  }
  if (at >= site_mark_end) return;
  bool maybe = false;
  site_mark_table[at >> 1] = !pc                      ? NEVER
                             : shape == Shape::UPDATE ? (update_fits(pc, then, maybe) ? FITS
                                                         : maybe                      ? UNREAD
                                                                                      : NEVER)
                                                      : expression_shape(pc, then);
}

// The site at, whose mark was mark, was not taken: read it, or count the
// decline.
inline void declined(addr_t at, uint8_t mark, addr_t pc, int16_t then, Shape shape = Shape::EXPRESSION) {
  if (mark == UNREAD)
    read_site(at, pc, then, shape);
  else
    site_mark_table[at >> 1] = mark + 1 - FITS >= DECLINES ? uint8_t(NEVER) : uint8_t(mark + 1);
}
// It was taken: its run of declines ends.
[[gnu::always_inline]] inline void taken(addr_t at, uint8_t mark) {
  if (mark > FITS) site_mark_table[at >> 1] = FITS;
}

// Where a fused expression ended: rc RC_VALUE or RC_FAIL as its last
// operation op gave it (FAST_PATH_NOT_TAKEN: not taken), pc past op.
struct Outcome {
  int16_t rc;
  int16_t op;
  addr_t pc;
};

// The assignment of value to the plain variable var, with slot 0 of the
// ASSIGN at slot, as fast_path::assign leaves its slots.
[[gnu::always_inline]] inline void assign_plain(Descriptor* slot, const Descriptor& var, const Descriptor& value) {
  store_desc(&slot[0], var);
  store_desc(&slot[1], var);
  store_desc(&slot[2], value);
  store_desc(var.target(), value);
}

// The rest of v op:= x after the DUP_SLOT: x, op (+ - * / %), ASSIGN. slot
// is slot 0 of the ASSIGN, var the variable v (the DUP_SLOT's). The
// arithmetic's own slots, above, are left unwritten.
[[gnu::always_inline]] inline Outcome update(addr_t pc, const Descriptor& var, Descriptor* slot, int16_t then,
                                             addr_t pf, addr_t ab) {
  const Outcome none{FAST_PATH_NOT_TAKEN, 0, pc};
  Descriptor x, result;
  if (!var.is_variable() || var.is_trapped() || !operand_value<2>(pc, x, pf, ab)) return none;
  const int16_t op = static_cast<int16_t>(read_half(pc));
  if (!is_arithmetic(op) || read_half(pc + 2) != OP_ASSIGN || !followed_by(pc + 4, then) ||
      fast_path::integer_operation(op, load_desc(var.target()), x, result) != RC_VALUE)
    return none;
  assign_plain(slot, var, result);
  return {RC_VALUE, OP_ASSIGN, pc + 4};
}

// The expression whose slot 0 a PUSH_NULL (pc just past it) would push at
// slot: two operands and an arithmetic operator or a numeric comparison,
// v := x, or v op:= x; followed by then.
[[gnu::always_inline]] inline Outcome expression(addr_t pc, Descriptor* slot, int16_t then, addr_t pf, addr_t ab) {
  const Outcome none{FAST_PATH_NOT_TAKEN, 0, pc};
  addr_t q = pc;
  Descriptor first, second;
  if (read_half(q) == OP_PUSH_NULL) {
    if (!operand_value<1>(q, first, pf, ab)) return none;
  } else {
    if (!pushed(q, first, pf, ab)) return none;
    if (read_half(q) == OP_DUP_SLOT) return update(q + 2, first, slot, then, pf, ab);
  }
  if (!operand_value<1>(q, second, pf, ab)) return none;
  const int16_t op = static_cast<int16_t>(read_half(q));
  if (!followed_by(q + 2, then)) return none;
  if (op == OP_ASSIGN) {
    if (!first.is_variable() || first.is_trapped()) return none;
    assign_plain(slot, first, second);
    return {RC_VALUE, op, q + 2};
  }
  Descriptor result;
  if (!fast_path::plain_value(first, first)) return none;
  const int16_t rc = fast_path::integer_operation(op, first, second, result);
  if (rc == FAST_PATH_NOT_TAKEN) return none;
  store_desc(&slot[0], result);
  store_desc(&slot[1], first);
  store_desc(&slot[2], second);
  return {rc, op, q + 2};
}

// v op:= x at its DUP_SLOT (pc just past it) for a plain variable v
// holding an integer: the top is v, below it the ASSIGN's slot 0.
[[gnu::always_inline]] inline bool augmented_assign(addr_t& sp, addr_t& pc, addr_t limit, addr_t pf, addr_t ab) {
  const uint8_t mark = site_mark(pc - 2);
  if (mark == NEVER || sp + EXPRESSION_ROOM > limit) return false;
  const addr_t r = desc_below_top(sp, 1);
  Descriptor* slot = desc_at(r);
  const Outcome o = update(pc, load_desc(&slot[1]), slot, 0, pf, ab);
  if (o.rc == FAST_PATH_NOT_TAKEN) {
    declined(pc - 2, mark, pc, 0, Shape::UPDATE);
    return false;
  }
  taken(pc - 2, mark);
  cur_op = o.op;
  cur_args = r;
  sp = second_word(r);
  pc = o.pc;
  return true;
}

// The fused expression at a PUSH_NULL (pc just past it), as expression:
// RC_VALUE with its result on top, RC_FAIL for a comparison that failed,
// or FAST_PATH_NOT_TAKEN with nothing changed.
[[gnu::always_inline]] inline int16_t pushed_expression(addr_t& sp, addr_t& pc, addr_t limit, addr_t pf, addr_t ab) {
  const uint8_t mark = site_mark(pc - 2);
  if (mark == NEVER || sp + EXPRESSION_ROOM > limit) return FAST_PATH_NOT_TAKEN;
  const addr_t r = sp + 4;
  const Outcome o = expression(pc, desc_at(r), 0, pf, ab);
  if (o.rc == FAST_PATH_NOT_TAKEN) {
    declined(pc - 2, mark, pc, 0);
    return o.rc;
  }
  taken(pc - 2, mark);
  cur_op = o.op;
  cur_args = r;
  sp = second_word(r);
  pc = o.pc;
  return o.rc;
}

// A statement that is one fused expression, EXPR_BEGIN_NOFAIL (pc just
// past it), PUSH_NULL, the expression, EXPR_END: it cannot suspend, so its
// frame would come and go with nothing done in between; a comparison that
// fails would leave the frame at once and fail on (RC_FAIL). Else as
// pushed_expression.
[[gnu::always_inline]] inline int16_t statement(addr_t sp, addr_t& pc, addr_t limit, addr_t pf, addr_t ab) {
  const uint8_t mark = site_mark(pc - 2);
  if (mark == NEVER || sp + EXPRESSION_ROOM > limit) return FAST_PATH_NOT_TAKEN;
  if (read_half(pc) != OP_PUSH_NULL) {
    declined(pc - 2, mark, 0, 0);
    return FAST_PATH_NOT_TAKEN;
  }
  const addr_t r = sp + 4 * ExprFrame::words + 4;
  const Outcome o = expression(pc + 2, desc_at(r), OP_EXPR_END, pf, ab);
  if (o.rc == FAST_PATH_NOT_TAKEN) {
    declined(pc - 2, mark, pc + 2, OP_EXPR_END);
    return o.rc;
  }
  taken(pc - 2, mark);
  cur_op = o.op;
  cur_args = r;
  pc = o.pc + 2;
  return o.rc;
}

// The resumption of a counted loop, every v := i to j by k: failure into
// its GEN_TO_BY frame g, whose resumption point is ASSIGN; DROP with v a
// plain variable. The frame stays as the suspension would write it again;
// what that would copy above it, [result slot, v, the next value], the
// assignment and the DROP would take straight off again. False, with
// nothing changed, when the range is exhausted or any of that differs. ef
// is the expression-frame register, which gets the frame's saved one.
[[gnu::always_inline]] inline bool counted_loop_step(addr_t g, addr_t& sp, addr_t& pc, addr_t& ef, addr_t limit) {
  const addr_t resume = frame_word(g, GenFrame::resume);
  if (read_half(resume) != OP_ASSIGN || read_half(resume + 2) != OP_DROP) return false;
  const addr_t e = frame_word(g, GenFrame::saved_expr), saved_gen = frame_word(g, GenFrame::saved_gen);
  const addr_t args = desc_below_top(g - 4, 3);  // the generator's slot 0
  const addr_t a = args - 16;                    // the ASSIGN's result slot and v
  if (!(saved_gen || e) || region_start(saved_gen, e) != a) return false;
  if (uint64_t(g) + 4 * GenFrame::words - 4 + 24 > uint64_t(limit) + PUSH_SLACK) return false;
  const Descriptor var = load_desc(desc_at(a + 8));
  if (!var.is_variable() || var.is_trapped() || !loop_generator::to_by_next(desc_at(args))) return false;
  const addr_t copy = g + 4 * GenFrame::words;
  assign_plain(desc_at(copy), var, load_desc(desc_at(args)));
  ef = e;
  cur_op = OP_ASSIGN;
  cur_args = copy;
  sp = copy - 4;
  pc = resume + 4;
  return true;
}

}  // namespace fused
