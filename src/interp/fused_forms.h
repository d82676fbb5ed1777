// Common instruction sequences the loop runs as one step. Each either ends
// exactly as its instructions would (the stack, the variables, and cur_op
// and cur_args as its last operation leaves them) or changes nothing, and
// the instructions then run one by one: whenever an operand is not a plain
// integer, a result would overflow, or a push would need the stack check.
#pragma once
#include <bit>
#include <cstdint>

#include "interp/fetch_check.h"
#include "interp/invoke.h"
#include "interp/site_forms.h"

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

// The word of the instructions ASSIGN; DROP, read at once.
constexpr word_t ASSIGN_DROP =
    static_cast<word_t>(std::endian::native == std::endian::little ? uint32_t(OP_ASSIGN) | uint32_t(OP_DROP) << 16
                                                                   : uint32_t(OP_ASSIGN) << 16 | uint32_t(OP_DROP));

// ASSIGN; DROP with the stack as it stands: the assignment of a generator's
// result (on top) to a plain variable below it, as in every v := a to b.
// pc is at the ASSIGN; on success it is past the DROP.
[[gnu::always_inline]] inline bool assign_drop(addr_t& sp, addr_t& pc) {
  if (read_word(pc) != ASSIGN_DROP) return false;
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

// The place of a leaf that is not a constant.
[[gnu::always_inline]] inline addr_t leaf_place(const site_forms::Node& n, addr_t pf, addr_t ab) {
  return (n.kind == site_forms::LOCAL ? pf : n.kind == site_forms::ARGUMENT ? ab : 0) + static_cast<addr_t>(n.n);
}

template <int Depth, bool Elements>
bool operand_value(const site_forms::Node* tree, int i, Descriptor& value, addr_t pf, addr_t ab);

// The element Block e and slot of the subscript at node i of an operand
// tree, its operands of Depth - 1 evaluated, as fast_path::list_element
// finds them. False when it or an operand declines.
template <int Depth>
[[gnu::always_inline]] inline bool element_of(const site_forms::Node* tree, int i, addr_t& e, word_t& slot, addr_t pf,
                                              addr_t ab) {
  Descriptor list, index;
  return operand_value<Depth - 1, true>(tree, 2 * i + 1, list, pf, ab) &&
         operand_value<Depth - 1, true>(tree, 2 * i + 2, index, pf, ab) &&
         fast_path::list_element(list, index, e, slot);
}

// The value of node i of an operand tree as the loop would leave it in a
// slot: a leaf's (a plain variable dereferenced), or with Depth > 0 an
// arithmetic operator's on its two operands of Depth - 1 or, in a form
// with Elements, a subscript's element (dereferenced, as the operator
// after it would). False when an operator declines its operands.
template <int Depth, bool Elements>
[[gnu::always_inline]] inline bool operand_value(const site_forms::Node* tree, int i, Descriptor& value, addr_t pf,
                                                 addr_t ab) {
  const site_forms::Node& n = tree[i];
  if constexpr (Depth > 0) {
    if (n.op) {
      if constexpr (Elements) {
        if (n.op == OP_SUBSCRIPT) {
          addr_t e;
          word_t slot;
          if (!element_of<Depth>(tree, i, e, slot, pf, ab)) return false;
          value = load_desc(&at<ListElemBlock>(e)->slot[slot]);
          return true;
        }
      }
      WRUN_ASSERT(n.op != OP_SUBSCRIPT);
      Descriptor a, b;
      if (!operand_value<Depth - 1, Elements>(tree, 2 * i + 1, a, pf, ab) ||
          !operand_value<Depth - 1, Elements>(tree, 2 * i + 2, b, pf, ab))
        return false;
      return fast_path::integer_operation(n.op, a, b, value) == RC_VALUE;
    }
  }
  value = n.kind == site_forms::CONSTANT ? Descriptor::of_integer(n.n) : load_desc(desc_at(leaf_place(n, pf, ab)));
  return true;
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

// Form f's program (site_forms.h) run at slot 0 slot, as expression_of:
// for the operands that are not integers, or for a GENERAL form.
Outcome program_outcome(const site_forms::Form& f, Descriptor* slot, addr_t pf, addr_t ab);

// The rest of v op:= x after the DUP_SLOT: x, op (+ - * / %: f's, given
// as op), ASSIGN, as form f holds it. slot is slot 0 of the ASSIGN, var the
// variable v (the DUP_SLOT's). The arithmetic's own slots, above, are left
// unwritten.
template <bool Elements>
[[gnu::always_inline]] inline Outcome update(const site_forms::Form& f, int op, const Descriptor& var, Descriptor* slot,
                                             addr_t pf, addr_t ab) {
  Descriptor x, result;
  if (!operand_value<2, Elements>(f.second, 0, x, pf, ab) ||
      fast_path::integer_operation(op, load_desc(var.target()), x, result) != RC_VALUE)
    return {FAST_PATH_NOT_TAKEN, 0, 0};
  assign_plain(slot, var, result);
  return {RC_VALUE, OP_ASSIGN, f.end};
}

// update for a form with subscripts (out of the interpreter's code).
[[gnu::noinline]] inline Outcome update_with_elements(const site_forms::Form& f, const Descriptor& var,
                                                      Descriptor* slot, addr_t pf, addr_t ab) {
  return update<true>(f, f.op, var, slot, pf, ab);
}

// Form f of Kind of an expression whose slot 0 its PUSH_NULL would push at
// slot: two operands and an arithmetic operator or a numeric comparison
// (f's, given as op), v := x, v op:= x, l[i] or l[i] := x; Elements when
// an operand holds a subscript.
template <site_forms::FormKind Kind, bool Elements, int SecondDepth = 1>
[[gnu::always_inline]] inline Outcome expression_of(const site_forms::Form& f, int op, Descriptor* slot, addr_t pf,
                                                    addr_t ab) {
  const Outcome none{FAST_PATH_NOT_TAKEN, 0, 0};
  if constexpr (Kind == site_forms::UPDATE) {
    return update<Elements>(f, op, Descriptor::of_var(leaf_place(f.first[0], pf, ab)), slot, pf, ab);
  } else if constexpr (Kind == site_forms::ASSIGN_ELEMENT) {
    // The target's element first, as the instructions find it.
    addr_t e;
    word_t k;
    Descriptor value;
    if (!element_of<2>(f.first, 0, e, k, pf, ab) || !operand_value<SecondDepth, true>(f.second, 0, value, pf, ab))
      return none;
    assign_plain(slot, list_slot_variable(e, k), value);
    return {RC_VALUE, OP_ASSIGN, f.end};
  } else if constexpr (Kind == site_forms::ELEMENT) {
    // The operand as pushed, which the routine keeps in its work slot.
    const Descriptor pushed = Descriptor::of_var(leaf_place(f.first[0], pf, ab));
    const Descriptor list = load_desc(pushed.target());
    Descriptor index;
    addr_t e;
    word_t k;
    if (!operand_value<SecondDepth, true>(f.second, 0, index, pf, ab) || !fast_path::list_element(list, index, e, k))
      return none;
    store_desc(&slot[0], list_slot_variable(e, k));
    store_desc(&slot[1], list);
    store_desc(&slot[2], index);
    store_desc(&slot[3], pushed);
    return {RC_VALUE, OP_SUBSCRIPT, f.end};
  } else {
    static_assert(Elements || SecondDepth == 1);
    Descriptor first, second;
    if constexpr (Kind == site_forms::ASSIGN) {
      if (!operand_value<SecondDepth, Elements>(f.second, 0, second, pf, ab)) return none;
      assign_plain(slot, Descriptor::of_var(leaf_place(f.first[0], pf, ab)), second);
      return {RC_VALUE, OP_ASSIGN, f.end};
    } else {
      if (!operand_value<1, Elements>(f.first, 0, first, pf, ab) ||
          !operand_value<SecondDepth, Elements>(f.second, 0, second, pf, ab))
        return none;
      Descriptor result;
      const int16_t rc = fast_path::integer_operation(op, first, second, result);
      if (rc == FAST_PATH_NOT_TAKEN) return none;
      store_desc(&slot[0], result);
      store_desc(&slot[1], first);
      store_desc(&slot[2], second);
      return {rc, static_cast<int16_t>(op), f.end};
    }
  }
}

// Form f of an expression with subscripts, as expression_of (kept out of
// the interpreter's code, so that the forms without stay as compact).
[[gnu::noinline]] inline Outcome expression_with_elements(const site_forms::Form& f, Descriptor* slot, addr_t pf,
                                                          addr_t ab) {
  using namespace site_forms;
  if (f.state == DEEP_ELEMENTS) {
    switch (f.kind) {
      case ELEMENT: return expression_of<ELEMENT, true, 2>(f, f.op, slot, pf, ab);
      case ASSIGN_ELEMENT: return expression_of<ASSIGN_ELEMENT, true, 2>(f, f.op, slot, pf, ab);
      case ASSIGN: return expression_of<ASSIGN, true, 2>(f, f.op, slot, pf, ab);
      default: return expression_of<OPERATION, true, 2>(f, f.op, slot, pf, ab);
    }
  }
  switch (f.kind) {
    case ELEMENT: return expression_of<ELEMENT, true>(f, f.op, slot, pf, ab);
    case ASSIGN_ELEMENT: return expression_of<ASSIGN_ELEMENT, true>(f, f.op, slot, pf, ab);
    case UPDATE: return expression_of<UPDATE, true>(f, f.op, slot, pf, ab);
    case ASSIGN: return expression_of<ASSIGN, true>(f, f.op, slot, pf, ab);
    default: return expression_of<OPERATION, true>(f, f.op, slot, pf, ab);
  }
}

// Form f of an expression without subscripts, as expression_of (not
// UPDATE_REST), else as its program.
[[gnu::always_inline]] inline Outcome expression(const site_forms::Form& f, Descriptor* slot, addr_t pf, addr_t ab) {
  Outcome o;
  if (f.kind == site_forms::UPDATE)
    o = expression_of<site_forms::UPDATE, false>(f, f.op, slot, pf, ab);
  else if (f.kind == site_forms::ASSIGN)
    o = expression_of<site_forms::ASSIGN, false>(f, f.op, slot, pf, ab);
  else if (f.kind != site_forms::GENERAL)
    o = expression_of<site_forms::OPERATION, false>(f, f.op, slot, pf, ab);
  else
    return program_outcome(f, slot, pf, ab);
  if (o.rc == FAST_PATH_NOT_TAKEN && f.program) [[unlikely]]
    return program_outcome(f, slot, pf, ab);
  return o;
}

// The form of the site at, read as shape from pc; null when it has none
// or the stack at sp has not the room. elements: it is ELEMENTS or
// DEEP_ELEMENTS.
[[gnu::always_inline]] inline site_forms::Form* form_at(addr_t at, addr_t pc, site_forms::Shape shape, addr_t sp,
                                                        addr_t limit, bool& elements) {
  elements = false;
  if (site_forms::never(at)) return nullptr;
  site_forms::Form* f = &site_forms::form_at(at);
  if (f->state != site_forms::FITS) [[unlikely]] {
    if (f->state < site_forms::ELEMENTS) f = &site_forms::read_site(at, pc, shape);
    if (f->state < site_forms::FITS) return nullptr;
    elements = f->state >= site_forms::ELEMENTS;
  }
  if (sp + EXPRESSION_ROOM > limit) return nullptr;
  return f;
}

// Form f of an expression, with subscripts when elements.
[[gnu::always_inline]] inline Outcome any_expression(const site_forms::Form& f, bool elements, Descriptor* slot,
                                                     addr_t pf, addr_t ab) {
  return elements ? expression_with_elements(f, slot, pf, ab) : expression(f, slot, pf, ab);
}

// Ends the fused form f: its outcome o with slot 0 at r.
[[gnu::always_inline]] inline bool settled(const Outcome& o, site_forms::Form& f, addr_t r) {
  if (o.rc == FAST_PATH_NOT_TAKEN) {
    site_forms::declined(f);
    return false;
  }
  site_forms::taken(f);
  cur_op = o.op;
  cur_args = r;
  return true;
}

// v op:= x at its DUP_SLOT (pc just past it) for a plain variable v
// holding an integer: the top is v, below it the ASSIGN's slot 0.
[[gnu::always_inline]] inline bool augmented_assign(addr_t& sp, addr_t& pc, addr_t limit, addr_t pf, addr_t ab) {
  bool elements;
  site_forms::Form* f = form_at(pc - 2, pc, site_forms::Shape::UPDATE, sp, limit, elements);
  if (!f) return false;
  const addr_t r = desc_below_top(sp, 1);
  Descriptor* slot = desc_at(r);
  const Descriptor var = load_desc(&slot[1]);
  Outcome o = !var.is_variable() || var.is_trapped() || f->kind == site_forms::GENERAL
                  ? Outcome{FAST_PATH_NOT_TAKEN, 0, 0}
              : elements ? update_with_elements(*f, var, slot, pf, ab)
                         : update<false>(*f, f->op, var, slot, pf, ab);
  if (o.rc == FAST_PATH_NOT_TAKEN && f->program) [[unlikely]]
    o = program_outcome(*f, slot, pf, ab);
  if (!settled(o, *f, r)) return false;
  sp = second_word(r);
  pc = o.pc;
  return true;
}

// The fused expression at a PUSH_NULL (pc just past it), as expression:
// RC_VALUE with its result on top, RC_FAIL for a comparison that failed,
// or FAST_PATH_NOT_TAKEN with nothing changed.
[[gnu::always_inline]] inline int16_t pushed_expression(addr_t& sp, addr_t& pc, addr_t limit, addr_t pf, addr_t ab) {
  bool elements;
  site_forms::Form* f = form_at(pc - 2, pc, site_forms::Shape::EXPRESSION, sp, limit, elements);
  if (!f) return FAST_PATH_NOT_TAKEN;
  const addr_t r = sp + 4;
  const Outcome o = any_expression(*f, elements, desc_at(r), pf, ab);
  if (!settled(o, *f, r)) return FAST_PATH_NOT_TAKEN;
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
  bool elements;
  site_forms::Form* f = form_at(pc - 2, pc, site_forms::Shape::STATEMENT, sp, limit, elements);
  if (!f) return FAST_PATH_NOT_TAKEN;
  const addr_t r = sp + 4 * ExprFrame::words + 4;
  const Outcome o = any_expression(*f, elements, desc_at(r), pf, ab);
  if (!settled(o, *f, r)) return FAST_PATH_NOT_TAKEN;
  pc = o.pc + 2;
  return o.rc;
}

// ---- Calls of a global procedure ----------------------------------------

// GLOBAL_VAR g, its arguments, CALL n at the GLOBAL_VAR (pc just past its
// opcode), when g holds a wcode procedure of n parameters, tracing is off,
// every argument is a constant, a plain variable or a fused operation that
// takes its fast path, and the frame fits: the procedure is entered with
// its slots, cur_op, cur_args and cur_nargs as plain_call leaves them. The
// arguments' own operation slots, above the last argument, lie under the
// new frame. Otherwise false, with nothing changed.
template <int N>
[[gnu::always_inline]] inline bool global_call_of(site_forms::Form& f, addr_t& sp, addr_t& pc, addr_t& ef, addr_t& gf,
                                                  addr_t& pf, addr_t& ab, addr_t limit) {
  // A fixed count keeps the values in registers: a Descriptor stored by
  // halves into an array and read back whole would wait for both stores.
  Descriptor values[N > 0 ? N : 1];
  for (int i = 0; i < N; ++i) {
    if (!operand_value<1, false>(f.second + 3 * i, 0, values[i], pf, ab)) {
      site_forms::declined(f);
      return false;
    }
  }
  const Descriptor callee = load_desc(desc_at(static_cast<addr_t>(f.first[0].n)));
  const ProcBlock* block = callee.has_type(TypeProc) ? callee.block<ProcBlock>() : nullptr;
  if (!block || block->local_count < 0 || block->param_count != N) {
    site_forms::declined(f);
    return false;
  }
  const addr_t args = sp + 4, top = second_word(args + 8 * N);
  // (Not declines: neither says the site's values do not fit.)
  if (trace_enabled() || !invoke_detail::frame_fits(top, block->local_count, limit)) return false;
  site_forms::taken(f);
  Descriptor* slot = desc_at(args);
  store_desc(&slot[0], callee);
  for (int i = 0; i < N; ++i) store_desc(&slot[i + 1], values[i]);
  cur_op = OP_CALL;
  cur_args = args;
  cur_nargs = N;
  sp = top;
  pc = f.end;
  enter_procedure(block, N, args, sp, pc, ef, gf, pf, ab);
  return true;
}
[[gnu::always_inline]] inline bool global_call(addr_t& sp, addr_t& pc, addr_t& ef, addr_t& gf, addr_t& pf, addr_t& ab,
                                               addr_t limit) {
  static_assert(site_forms::CALL_ARGS == 2);
  bool elements;  // (never: a call's arguments hold no subscript)
  site_forms::Form* f = form_at(pc - 2, pc, site_forms::Shape::CALL, sp, limit, elements);
  if (!f) return false;
  if (f->args == 1) return global_call_of<1>(*f, sp, pc, ef, gf, pf, ab, limit);
  if (f->args == 2) return global_call_of<2>(*f, sp, pc, ef, gf, pf, ab, limit);
  return global_call_of<0>(*f, sp, pc, ef, gf, pf, ab, limit);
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
  if (read_word(resume) != ASSIGN_DROP) return false;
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

namespace fused {

// What the instruction at pc, after a counted loop's step, begins: a fused
// form that counted_loop_run may take, a statement read as never one (whose
// frame the loop pushes at once: its dispatch would only test its mark
// again), or anything else.
enum class LoopBody : uint8_t { MAY_FUSE, PLAIN_STATEMENT, OTHER };
[[gnu::always_inline]] inline LoopBody loop_body(addr_t pc) {
  const int16_t op = static_cast<int16_t>(read_half(pc));
  if (op == OP_EXPR_BEGIN_NOFAIL) return site_forms::never(pc) ? LoopBody::PLAIN_STATEMENT : LoopBody::MAY_FUSE;
  return op == OP_PUSH_NULL && !site_forms::never(pc) ? LoopBody::MAY_FUSE : LoopBody::OTHER;
}

// Where counted_loop_run left the loop: failed for failure into the loop's
// frame whose step did not fit, which the failure path then takes.
struct LoopRun {
  addr_t sp, pc, ef;
  bool failed;
};

// The registers and the places counted_loop_run works with.
struct LoopPlaces {
  addr_t g, sp, pc, ef, pf, ab;
};

// The iterations of counted_loop_run for body form f of Kind at the slot 0
// r, with op f's operator (a constant, so that its test folds). (Aligned
// to a cache line: where code elsewhere moves it within one, the counted
// loop's time swings by a tenth at the same instruction count.)
template <site_forms::FormKind Kind, int Op, bool Elements = false>
[[gnu::noinline, gnu::aligned(64)]] LoopRun counted_loop_iterations(const LoopPlaces& at, site_forms::Form& f,
                                                                    addr_t r, bool is_statement) {
  const LoopRun here{at.sp, at.pc, at.ef, false};
  const addr_t args = desc_below_top(at.g - 4, 3), copy = at.g + 4 * GenFrame::words;
  Descriptor* slot = desc_at(args);
  const word_t k = load_desc(&slot[3]).integer(), j = load_desc(&slot[2]).integer();
  word_t i = load_desc(&slot[1]).integer();
  // v, a plain variable, as the step checked; nothing here writes its slot.
  const Descriptor var = load_desc(desc_at(args - 8));
  const addr_t pf = at.pf, ab = at.ab;
  for (;;) {
    FETCH_CHECK(at.pc);
    const Outcome o = expression_of<Kind, Elements>(f, Op ? Op : f.op, desc_at(r), pf, ab);
    if (!settled(o, f, r)) return here;
    if (o.rc == RC_VALUE && !is_statement) return {second_word(r), o.pc, at.ef, false};
    // The step, as counted_loop_step.
    word_t next;
    if (__builtin_add_overflow(i, k, &next) || (k > 0 ? next > j : next < j)) return {at.sp, at.pc, at.ef, true};
    const Descriptor value = Descriptor::of_integer(next);
    store_desc(&slot[0], value);
    store_desc(&slot[1], value);
    assign_plain(desc_at(copy), var, value);
    cur_op = OP_ASSIGN;
    cur_args = copy;
    i = next;
  }
}

// counted_loop_iterations for f's operator, one of Ops (else as f holds it).
template <site_forms::FormKind Kind, int... Ops>
[[gnu::always_inline]] inline LoopRun iterations_for_op(const LoopPlaces& at, site_forms::Form& f, addr_t r,
                                                        bool is_statement) {
  LoopRun run;
  if (!((f.op == Ops && (run = counted_loop_iterations<Kind, Ops>(at, f, r, is_statement), true)) || ...))
    run = counted_loop_iterations<Kind, 0>(at, f, r, is_statement);
  return run;
}

// After a step of the counted loop whose frame g is the newest generator,
// with pc at the next instruction: runs the fused form there and, while it
// fails (a comparison, or a statement and the FAIL that ends a loop's
// body), the loop's next step and the form again, with no dispatch in
// between. Stops, the form's outcome kept, at anything else. What the step
// checked of the frame and the stack holds while only the form and the
// step run: neither writes the frame, the range's bounds or the stack
// below the step's copy.
[[gnu::noinline]] inline LoopRun counted_loop_run(addr_t g, addr_t sp, addr_t pc, addr_t ef, addr_t limit, addr_t pf,
                                                  addr_t ab) {
  const LoopRun here{sp, pc, ef, false};
  const bool is_statement = read_half(pc) == OP_EXPR_BEGIN_NOFAIL;
  if (!is_statement && read_half(pc) != OP_PUSH_NULL) return here;
  bool elements;
  site_forms::Form* f =
      form_at(pc, pc + 2, is_statement ? site_forms::Shape::STATEMENT : site_forms::Shape::EXPRESSION, sp, limit,
              elements);
  if (!f || f->kind == site_forms::GENERAL || (is_statement && read_half(f->end + 2) != OP_FAIL)) return here;
  const addr_t r = is_statement ? sp + 4 * ExprFrame::words + 4 : sp + 4;
  const LoopPlaces at{g, sp, pc, ef, pf, ab};
  using namespace site_forms;
  if (elements) {
    // (A form with a second operand of depth 2 runs with its dispatches.)
    if (f->state == DEEP_ELEMENTS) return here;
    switch (f->kind) {
      case UPDATE: return counted_loop_iterations<UPDATE, 0, true>(at, *f, r, is_statement);
      case ASSIGN: return counted_loop_iterations<ASSIGN, OP_ASSIGN, true>(at, *f, r, is_statement);
      case ASSIGN_ELEMENT: return counted_loop_iterations<ASSIGN_ELEMENT, OP_ASSIGN, true>(at, *f, r, is_statement);
      case OPERATION: return counted_loop_iterations<OPERATION, 0, true>(at, *f, r, is_statement);
      default: return here;
    }
  }
  switch (f->kind) {
    case UPDATE: return iterations_for_op<UPDATE, OP_ADD, OP_SUBTRACT, OP_MULTIPLY>(at, *f, r, is_statement);
    case ASSIGN: return counted_loop_iterations<ASSIGN, OP_ASSIGN>(at, *f, r, is_statement);
    default:
      return iterations_for_op<OPERATION, OP_NUM_EQ, OP_NUM_NE, OP_NUM_LT, OP_NUM_LE, OP_NUM_GT, OP_NUM_GE, OP_ADD>(
          at, *f, r, is_statement);
  }
}

}  // namespace fused
