// The interpreter loop: fetch, dispatch, expression and generator frames,
// failure and resumption, and unwinding across nested activations.
//
// The loop keeps its registers (stack top, instruction pointer, the frame
// pointers) in locals, which stores into the image cannot alias. Every call
// that can allocate, report an error, trace, suspend or switch is made
// through PROTECT, ROUTINE or SWITCHING, which write them back (PUBLISH) to
// the globals first; every push through PUSH and its kin, whose overflow
// report publishes them too.
#include <cstdio>

// Keep one indirect jump per instruction (threaded dispatch) rather than
// letting the optimiser merge them into one badly predicted jump.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-crossjumping", "no-gcse")
#endif

#include "builtins/keywords.h"
#include "builtins/routines.h"
#include "diag/assertions.h"
#include "diag/errors.h"
#include "diag/trace.h"
#include "interp/constructs.h"
#include "interp/fetch_check.h"
#include "interp/coexpr_ops.h"
#include "interp/fused_forms.h"
#include "interp/invoke.h"
#include "interp/loop_generators.h"
#include "interp/opcodes.h"
#include "interp/operator_calls.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "interp/twin_targets.h"
#include "operators/variables.h"
#include "startup/program.h"
#include "startup/static_values.h"

#define PUBLISH_FRAMES() (expr_frame = ef, gen_frame = gf, proc_frame = pf, arg_base = ab)
#define PUBLISH() (stack_top = sp, ipc = pc, PUBLISH_FRAMES())
#define RELOAD() \
  (sp = stack_top, pc = ipc, limit = stack_limit, ef = expr_frame, gf = gen_frame, pf = proc_frame, ab = arg_base)

// PROTECT(call): a call that can raise an error, collect or trace, with the
// registers published.
// ROUTINE(k, call): the call of the operation op's routine, whose slot 0 is
// k Descriptors below the top: args and cur_args get slot 0, cur_op the
// operation, and the registers are published. The call may suspend or
// switch: generator_result takes the registers back (RELOAD).
// SWITCHING(call): a call that can also suspend or switch, taking the
// registers back after it.
#define PROTECT(call) (PUBLISH(), (call))
#define ROUTINE(k, call) (args = desc_below_top(sp, (k)), cur_args = args, cur_op = op, PUBLISH(), (call))
#define SWITCHING(call)    \
  ({                       \
    PUBLISH();             \
    auto result_ = (call); \
    RELOAD();              \
    result_;               \
  })

// Checked pushes of the running instruction. An overflow reports the line
// of the push and the instruction as the operation in progress; PUSH_FOR_OP
// pushes for the operation whose slot 0 is already in args.
#define HERE (PushSite{pc, op, sp + 4})
// An overflow of the push from top publishes the frame registers, and
// push_overflow the rest from the site.
#define ROOM(top, site)                                  \
  do {                                                   \
    if ((top) > limit) [[unlikely]] {                    \
      const PushSite site_ = (site);                     \
      PUBLISH_FRAMES();                                  \
      push_overflow(sp, site_.pc, site_.op, site_.args); \
    }                                                    \
  } while (0)
#define PUSH(d)         \
  do {                  \
    ROOM(sp, HERE);     \
    push_desc(sp, (d)); \
  } while (0)
#define PUSH_WORD(w)    \
  do {                  \
    ROOM(sp, HERE);     \
    push_word(sp, (w)); \
  } while (0)
#define PUSH_WORDS(w0, w1, w2, w3)          \
  do {                                      \
    ROOM(sp + 12, HERE);                    \
    push_words(sp, (w0), (w1), (w2), (w3)); \
  } while (0)
// The expression frame of an instruction at site whose failure goes to
// failure (0: fail on).
#define PUSH_EXPR_FRAME(failure, site)                                                         \
  do {                                                                                         \
    ROOM(sp + 12, site);                                                                       \
    push_words(sp, (failure), static_cast<word_t>(ef), static_cast<word_t>(gf), interp_depth); \
    ef = sp - 4 * (ExprFrame::words - 1);                                                      \
    gf = 0;                                                                                    \
  } while (0)
#define PUSH_REGION(from, to)                    \
  do {                                           \
    const addr_t from_ = (from), to_ = (to);     \
    ROOM(region_push_top(sp, from_, to_), HERE); \
    push_region(sp, from_, to_);                 \
  } while (0)
#define PUSH_FOR_OP(d)                  \
  do {                                  \
    ROOM(sp, (PushSite{pc, op, args})); \
    push_desc(sp, (d));                 \
  } while (0)

// Dispatch: computed goto under GCC, a switch elsewhere, on request, and in
// the sanitizer build (so that both forms stay tested).
#if defined(__GNUC__) && !defined(WRUN_SWITCH_DISPATCH) && !defined(__SANITIZE_ADDRESS__)
#define VM_COMPUTED_GOTO 1
#define VM_DISPATCH(op) goto* dispatch[op];
#define VM_CASE(name) L_##name:
#define VM_DEFAULT \
  L_unimplemented:
// Each instruction fetches and dispatches the next one itself.
#define VM_NEXT                                                       \
  do {                                                                \
    FETCH_CHECK(pc);                                                  \
    op = static_cast<int16_t>(read_half(pc));                         \
    pc += 2;                                                          \
    if (static_cast<uint32_t>(op) > MAX_OPCODE) goto L_unimplemented; \
    goto* dispatch[op];                                               \
  } while (0)
#else
#define VM_DISPATCH(op) switch (op)
#define VM_CASE(name) case OP_##name:
#define VM_DEFAULT default:
#define VM_NEXT continue
#endif

namespace {

inline word_t operand(addr_t pc) { return read_word(pc); }

constexpr Descriptor null_value = {NullTag, 0};

// Turns an instruction into its absolute twin in place: the opcode at op_at,
// the target address in its last operand word.
inline void rewrite(addr_t op_at, Opcode twin, addr_t last_operand, addr_t target) {
  check_twin_target(op_at, twin, target, twin == OP_PUSH_STR ? static_cast<uint32_t>(read_word(last_operand - 4)) : 0);
  write_half(op_at, twin);
  write_word(last_operand, static_cast<word_t>(target));
}

// Dereferences the operands operator opcode Op takes as values. False
// after an error (reported here).
template <int Op>
[[gnu::always_inline]] inline bool deref_operands(Descriptor* slot) {
  constexpr OperatorCall oc = operator_calls[Op];
  for (int i = 1; i <= oc.nargs; ++i) {
    if ((oc.deref_mask >> i & 1) && slot[i].is_variable() && deref_inline(&slot[i]) == ST_ERROR) {
      run_error(0, nullptr);
      return false;
    }
  }
  return true;
}

// The inline part of operator opcode Op's call, made before the registers
// are published: the operands it takes as values, when they are values or
// plain variables, dereferenced in place (as deref_operands would), then
// its fast path, with cur_op and cur_args recorded. FAST_PATH_NOT_TAKEN
// when a trapped variable or the fast path declines.
template <int Op>
[[gnu::always_inline]] inline int16_t inline_operator(Descriptor* slot) {
  constexpr OperatorCall oc = operator_calls[Op];
  // Without a fast path the routine dereferences: a Descriptor stored
  // whole here would be read back by halves there.
  if constexpr (!oc.has_fast) {
    return FAST_PATH_NOT_TAKEN;
  } else {
    for (int i = 1; i <= oc.nargs; ++i) {
      if (!(oc.deref_mask >> i & 1)) continue;
      const Descriptor d = load_desc(&slot[i]);
      if (!d.is_variable()) continue;
      if (d.is_trapped()) return FAST_PATH_NOT_TAKEN;
      store_desc(&slot[i], load_desc(d.target()));
    }
    cur_op = Op;
    cur_args = addr_of(slot);
    return oc.fast(slot);
  }
}

// The operator-call sequence of operator opcode Op once its work slot is
// pushed and the operation recorded: the operands it takes as values
// dereferenced, then its fast path or its routine. Returns the routine's
// code; RC_FAIL after a dereferencing error.
template <int Op>
[[gnu::always_inline]] inline int16_t call_operator(Descriptor* slot) {
  constexpr OperatorCall oc = operator_calls[Op];
  if (!deref_operands<Op>(slot)) return RC_FAIL;
  if constexpr (oc.has_fast) {
    if (int16_t rc = oc.fast(slot); rc != FAST_PATH_NOT_TAKEN) return rc;
  }
  return oc.routine(slot);
}

// PROC_RETURN of a trapped variable, with the registers published: its
// value goes to slot 0 at ab. False after an error (reported).
[[gnu::noinline, gnu::cold]] bool return_trapped(addr_t ab, addr_t sp) {
  Descriptor* slot0 = desc_at(ab);
  const ProcBlock* block = slot_proc_block(ab);
  // A typed store: deref_escaping reads the slot's words, which a pair
  // store does not alias.
  *slot0 = load_desc(desc_at(desc_below_top(sp, 0)));
  if (deref_escaping(slot0) == ST_ERROR) {
    run_error(0, nullptr);
    return false;
  }
  call_depth -= 1;
  if (trace_enabled()) trace_return(block, slot0);
  return true;
}

}  // namespace

int16_t interp(int16_t kind, Descriptor* result_slot) {
#ifdef VM_COMPUTED_GOTO
  static void* dispatch[MAX_OPCODE + 1];
  static bool dispatch_ready = false;
  if (!dispatch_ready) {
    for (auto& d : dispatch) d = &&L_unimplemented;
#define WRUN_DISPATCH_ENTRY(n, name, ...) dispatch[n] = &&L_##name;
    WRUN_OPCODES(WRUN_DISPATCH_ENTRY)
#undef WRUN_DISPATCH_ENTRY
    dispatch_ready = true;
  }
#endif

  interp_depth += 1;
  // Depths above this are activations of loop-run generators (GEN_TO_BY, GEN_BUILTIN).
  const int32_t own_depth = interp_depth;
  addr_t sp = stack_top;
  addr_t pc = ipc;
  addr_t limit = stack_limit;  // end of the running stack, for the pushes
  addr_t ef = expr_frame, gf = gen_frame, pf = proc_frame, ab = arg_base;

  if (kind == GEN_NATIVE) {
    // A native generator frame, then a copy of the suspended context so
    // that the stack above the frame looks as after a plain return.
    // An overflow here belongs to the suspending routine's operation.
    const PushSite site{pc, cur_op, cur_args};
    addr_t g = sp + 4;
    push_words(sp, GEN_NATIVE, static_cast<word_t>(ef), static_cast<word_t>(gf), static_cast<word_t>(pc), limit, site);
    push_region(sp, suspension_region_start(gf, ef), second_word(addr_of(result_slot)), limit, site);
    gf = g;
  }

  int32_t op = 0;
  addr_t args = 0;  // slot 0 of the routine call in progress
  int16_t rc = 0;
  word_t failure = 0;     // of the expression frame being opened
  word_t frame_kind = 0;  // of the loop-run generator being suspended
  uint64_t returned = 0;  // the value a procedure returns, as a pair

  for (;;) {
    FETCH_CHECK(pc);
    op = static_cast<int16_t>(read_half(pc));
    pc += 2;
#ifdef VM_COMPUTED_GOTO
    if (static_cast<uint32_t>(op) > MAX_OPCODE) goto L_unimplemented;
#endif
    VM_DISPATCH(op) {
      // ---- Operators ------------------------------------------------------
#define WRUN_OPERATOR_CASE(mnemonic, ...)                                  \
  VM_CASE(mnemonic) {                                                      \
    if constexpr (OP_##mnemonic == OP_TO_BY) goto to_by;                   \
    constexpr OperatorCall oc = operator_calls[OP_##mnemonic];             \
    args = desc_below_top(sp, oc.nargs - oc.work_slots);                   \
    for (int i = 0; i < oc.work_slots; ++i) PUSH_FOR_OP(null_value);       \
    rc = inline_operator<OP_##mnemonic>(desc_at(args));                    \
    if (rc == FAST_PATH_NOT_TAKEN)                                         \
      rc = ROUTINE(oc.nargs, call_operator<OP_##mnemonic>(desc_at(args))); \
    else if (rc == RC_FAIL)                                                \
      goto fail;                                                           \
    else                                                                   \
      goto operator_done;                                                  \
    if constexpr (!oc.generator) {                                         \
      if (rc == RC_FAIL) goto fail;                                        \
      goto operator_done;                                                  \
    }                                                                      \
    goto generator_result;                                                 \
  }
      WRUN_OPERATORS(WRUN_OPERATOR_CASE)
#undef WRUN_OPERATOR_CASE
    operator_done:
      sp = second_word(args);
      VM_NEXT;

      // ---- Generators the loop resumes itself ------------------------------
    to_by : {
      if (!ROUTINE(3, deref_operands<OP_TO_BY>(desc_at(args)))) goto fail;
      switch (loop_generator::to_by_start(desc_at(args))) {
        case loop_generator::FIRST:
          interp_depth += 1;
          frame_kind = GEN_TO_BY;
          goto loop_suspend;
        case loop_generator::EMPTY: goto fail;
        case loop_generator::NOT_TAKEN: break;
      }
      rc = PROTECT(op_to_by(desc_at(args)));
      goto generator_result;
    }
    // Suspends slot 0 (at args) of the loop-run generator whose activation
    // is counted in interp_depth, as interp(GEN_NATIVE) would, in a frame
    // of kind word frame_kind.
    loop_suspend : {
      // An overflow belongs to the suspending routine's operation, as in
      // interp(GEN_NATIVE): cur_op and cur_args as that routine left them.
      const PushSite site{pc, cur_op, cur_args};
      addr_t g = sp + 4;
      ROOM(sp + 12, site);
      push_words(sp, frame_kind, static_cast<word_t>(ef), static_cast<word_t>(gf), static_cast<word_t>(pc));
      const addr_t from = suspension_region_start(gf, ef), to = second_word(args);
      ROOM(region_push_top(sp, from, to), site);
      push_region(sp, from, to);
      gf = g;
      fused::assign_drop(sp, pc);
      VM_NEXT;
    }

      // ---- Interpreter-run routines ------------------------------------------
      VM_CASE(SCAN_BEGIN) {
        args = desc_below_top(sp, 0);
        PUSH_FOR_OP(keyword_value(keyword_subject));
        PUSH_FOR_OP(keyword_value(keyword_pos));
        rc = ROUTINE(2, scan_begin(2, desc_at(args)));
        goto generator_result;
      }
      VM_CASE(SCAN_END) {
        rc = ROUTINE(1, escan(1, desc_at(args)));
        goto generator_result;
      }
      VM_CASE(FIELD) {
        word_t field = operand(pc);
        pc += 4;
        args = desc_below_top(sp, 1);
        PUSH_FOR_OP(Descriptor::of_integer(field));
        // The fast path neither raises nor collects, so publishes nothing;
        // field_reference after it finds the operation recorded.
        cur_args = args;
        cur_op = op;
        if (fast_path::field(desc_at(args))) {
          sp = second_word(args);
          VM_NEXT;
        }
        rc = PROTECT(field_reference(2, desc_at(args)));
        goto generator_result;
      }
      VM_CASE(KEYWORD) {
        word_t keyword = operand(pc);
        pc += 4;
        args = sp + 4;
        PUSH_FOR_OP(Descriptor::of_integer(keyword));
        rc = ROUTINE(0, keywd(0, desc_at(args)));
        goto generator_result;
      }
      VM_CASE(MAKE_LIST) {
        int16_t n = static_cast<int16_t>(operand(pc));
        pc += 4;
        rc = ROUTINE(n, construct_list(n, desc_at(args)));
        goto generator_result;
      }
      VM_CASE(CO_CREATE) {
        addr_t body = pc + 4 + operand(pc);
        pc += 4;
        args = sp + 4;
        PUSH_FOR_OP(null_value);
        rc = ROUTINE(0, create(body, desc_at(args)));
        goto generator_result;
      }
      VM_CASE(LIMIT) {
        if (ROUTINE(0, limitation(0, desc_at(args))) == RC_FAIL) goto fail;
        sp = second_word(args);
        goto expr_begin_nofail;
      }

      // ---- Calls ------------------------------------------------------------------
      VM_CASE(CALL) {
        int16_t n = static_cast<int16_t>(operand(pc));
        pc += 4;
        cur_op = op;
        args = desc_below_top(sp, n);
        int16_t count = 0;
        int16_t r = plain_call(n, args, sp, pc, ef, gf, pf, ab, limit, &count);
        if (!r) r = SWITCHING(prepare_call(n, &args, &count));
        if (r == INV_DONE) VM_NEXT;
        if (r == INV_FAILED) goto fail;
        word_t entry = slot_proc_block(args)->entry;
        rc = PROTECT(r == INV_VARARGS ? call_counted(entry, count, desc_at(args)) : call_fixed(entry, desc_at(args)));
        // A value or a failure leaves the frame registers as published,
        // even after a suspension resumed; only the other codes move them.
        if (rc == RC_VALUE || rc == RC_FAIL) [[likely]] {
          WRUN_ASSERT(pc == ipc && ef == expr_frame && gf == gen_frame && pf == proc_frame && ab == arg_base &&
                      limit == stack_limit);
          if (rc == RC_FAIL) goto fail;
          sp = second_word(args);
          VM_NEXT;
        }
        goto generator_result;
      }

      VM_CASE(PROC_RETURN) {
        // The value moves as one pair; only a variable needs looking at.
        const uint64_t v = load_pair(desc_below_top(sp, 0));
        if (!(low_word(v) & VariableFlag)) [[likely]] {
          returned = v;
        } else if (low_word(v) & TrappedFlag) {
          if (!PROTECT(return_trapped(ab, sp))) goto fail;
          goto proc_return_check;
        } else {
          // A plain variable is dereferenced here as deref_escaping would.
          // The procedure's own arguments and locals lie between ab and sp.
          const addr_t place = static_cast<addr_t>(high_word(v));
          const bool escapes = (place >= ab && place <= sp) || on_running_stack(place, sp);
          returned = escapes ? load_pair(place) : v;
        }
        goto proc_return_value;
      }
      VM_CASE(PROC_FAIL) {
        call_depth -= 1;
        if (trace_enabled()) PROTECT(trace_fail(slot_proc_block(ab)));
        goto proc_fail_check;
      }
      VM_CASE(PROC_SUSPEND) {
        if (PROTECT(deref_escaping(desc_at(desc_below_top(sp, 0)))) == ST_ERROR) {
          PROTECT(run_error(0, nullptr));
          goto fail;
        }
        addr_t value = desc_below_top(sp, 0);
        addr_t g = sp + 4;
        PUSH_WORDS(GEN_PROC, static_cast<word_t>(ef), static_cast<word_t>(gf), static_cast<word_t>(pc));
        PUSH_WORD(static_cast<word_t>(pf));
        PUSH_WORD(static_cast<word_t>(ab));
        gf = g;
        const ProcFrameLinks saved = proc_frame_links(pf);
        PUSH_REGION(suspension_region_start(saved.gen, saved.expr), ab - 4);
        PUSH(*desc_at(value));
        call_depth -= 1;
        if (trace_enabled()) PROTECT(trace_suspend(slot_proc_block(ab), desc_at(value)));
        if (addr_t env = frame_word(pf, ProcFrame::scan_env)) exchange_scan_env(env);
        ef = saved.expr;
        pc = saved.ipc;
        ab = saved.arg_base;
        pf = saved.proc;
        VM_NEXT;
      }

      // ---- Expression frames -----------------------------------------------------
      VM_CASE(EXPR_BEGIN_REL) {
        addr_t target = pc + 4 + operand(pc);
        rewrite(pc - 2, OP_EXPR_BEGIN, pc, target);
        pc += 4;
        failure = static_cast<word_t>(target);
        goto expr_begin_rest;
      }
      VM_CASE(EXPR_BEGIN) {
        failure = operand(pc);
        pc += 4;
        // The return of an argument or a local: nothing in it can fail, so
        // it needs no frame, when its two pushes would fit.
        if (const int16_t next = static_cast<int16_t>(read_half(pc));
            (next == OP_ARG_VAR || next == OP_LOCAL_VAR) && read_half(pc + 6) == OP_PROC_RETURN && sp + 16 <= limit) {
          const word_t i = operand(pc + 2);
          returned = load_pair(next == OP_ARG_VAR ? arg_var_place(ab, i) : local_var_place(pf, i));
          pc += 8;
          goto proc_return_value;
        }
        goto expr_begin_rest;
      }
      VM_CASE(EXPR_BEGIN_NOFAIL) {
        if (int16_t r = fused::statement(sp, pc, limit, pf, ab); r != FAST_PATH_NOT_TAKEN) {
          if (r == RC_FAIL) goto fail;
          // The FAIL that ends a loop's body, at once.
          if (read_half(pc) == OP_FAIL) {
            pc += 2;
            goto fail;
          }
          VM_NEXT;
        }
      expr_begin_nofail:
        failure = 0;
      expr_begin_rest:
        PUSH_EXPR_FRAME(failure, HERE);
        VM_NEXT;
      }
      VM_CASE(EXPR_END) {
        gf = frame_word(ef, ExprFrame::saved_gen);
        sp = ef - 4;
        goto expr_end_check;
      }
      VM_CASE(EXPR_RETURN) {
        saved_result = *desc_at(desc_below_top(sp, 0));
        gf = frame_word(ef, ExprFrame::saved_gen);
        goto expr_return_check;
      }
      VM_CASE(EXPR_SUSPEND) {
        addr_t value = desc_below_top(sp, 0);
        addr_t e = ef;
        addr_t g = sp + 4;
        PUSH_WORDS(GEN_EXPR, static_cast<word_t>(e), static_cast<word_t>(gf), static_cast<word_t>(pc));
        gf = g;
        ef = frame_word(e, ExprFrame::saved_expr);
        PUSH_REGION(suspension_region_start(frame_word(e, ExprFrame::saved_gen), ef), e - 4);
        PUSH(*desc_at(value));
        VM_NEXT;
      }
      VM_CASE(LIMIT_SUSPEND) {
        addr_t e = ef;
        addr_t counter = e - 8;
        word_t left = desc_at(counter)->integer() - 1;
        desc_at(counter)->value = static_cast<uint32_t>(left);
        if (left > 0) {
          Descriptor value = *desc_at(desc_below_top(sp, 0));
          addr_t saved_gen = frame_word(e, ExprFrame::saved_gen);
          if (!gf) gf = saved_gen;
          ef = frame_word(e, ExprFrame::saved_expr);
          sp -= 8;
          PUSH_REGION(suspension_region_start(saved_gen, ef), counter - 4);
          PUSH(value);
          VM_NEXT;
        }
        *desc_at(counter) = *desc_at(desc_below_top(sp, 0));
        gf = frame_word(e, ExprFrame::saved_gen);
        goto limit_check;
      }
      VM_CASE(SET_FAILURE) {
        set_frame_word(ef, ExprFrame::failure, static_cast<word_t>(pc + 4 + operand(pc)));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(CASE_VALUE) {
        PUSH(null_value);
        PUSH(*desc_at(ef - 8));
        VM_NEXT;
      }
      VM_CASE(FAIL) { goto fail; }

      // ---- Control -----------------------------------------------------------------
      VM_CASE(JUMP_REL) {
        addr_t target = pc + 4 + operand(pc);
        rewrite(pc - 2, OP_JUMP, pc, target);
        pc = target;
        VM_NEXT;
      }
      VM_CASE(JUMP) {
        pc = static_cast<addr_t>(operand(pc));
        VM_NEXT;
      }
      VM_CASE(ONCE) {
        write_half(pc - 2, OP_JUMP_REL);
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(QUIT) {
        interp_depth -= 1;
        if (interp_depth != 0) PROTECT(system_error("Interpreter termination with inactive generators!"));
        PUBLISH();
        return 0;
      }

      // ---- Pushes ----------------------------------------------------------------------
      VM_CASE(PUSH_NULL) {
        if (int16_t r = fused::pushed_expression(sp, pc, limit, pf, ab); r != FAST_PATH_NOT_TAKEN) {
          if (r == RC_FAIL) goto fail;
          VM_NEXT;
        }
        PUSH(null_value);
        VM_NEXT;
      }
      VM_CASE(PUSH_ONE) {
        PUSH(Descriptor::of_integer(1));
        VM_NEXT;
      }
      VM_CASE(PUSH_MINUS_ONE) {
        PUSH(Descriptor::of_integer(-1));
        VM_NEXT;
      }
      VM_CASE(PUSH_INT) {
        PUSH(Descriptor::of_integer(operand(pc)));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(PUSH_STR_REL) {
        addr_t chars = program.strings + static_cast<addr_t>(operand(pc + 4));
        rewrite(pc - 2, OP_PUSH_STR, pc + 4, chars);
        goto push_str;
      }
      VM_CASE(PUSH_STR) {
      push_str:
        PUSH(Descriptor::of_string(static_cast<uint32_t>(operand(pc)), static_cast<addr_t>(operand(pc + 4))));
        pc += 8;
        VM_NEXT;
      }
      VM_CASE(PUSH_CSET_REL) {
        addr_t target = pc + 4 + operand(pc);
        rewrite(pc - 2, OP_PUSH_CSET, pc, target);
        goto push_cset;
      }
      VM_CASE(PUSH_CSET) {
      push_cset:
        PUSH(Descriptor::of_block(TypeCset, static_cast<addr_t>(operand(pc))));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(PUSH_REAL_REL) {
        addr_t target = pc + 4 + operand(pc);
        rewrite(pc - 2, OP_PUSH_REAL, pc, target);
        goto push_real;
      }
      VM_CASE(PUSH_REAL) {
      push_real:
        PUSH(Descriptor::of_block(TypeReal, static_cast<addr_t>(operand(pc))));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(GLOBAL_VAR_N) {
        rewrite(pc - 2, OP_GLOBAL_VAR, pc, program.globals + 8 * static_cast<addr_t>(operand(pc)));
        goto push_var;
      }
      VM_CASE(STATIC_VAR_N) {
        rewrite(pc - 2, OP_STATIC_VAR, pc, program.statics + 8 * static_cast<addr_t>(operand(pc)));
        goto push_var;
      }
      VM_CASE(GLOBAL_VAR) {
        if (fused::global_call(sp, pc, ef, gf, pf, ab, limit)) VM_NEXT;
        goto push_var;
      }
      VM_CASE(STATIC_VAR) {
      push_var:
        PUSH(Descriptor::of_var(static_cast<addr_t>(operand(pc))));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(ARG_VAR) {
        PUSH(Descriptor::of_var(arg_var_place(ab, operand(pc))));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(LOCAL_VAR) {
        PUSH(Descriptor::of_var(local_var_place(pf, operand(pc))));
        pc += 4;
        VM_NEXT;
      }
      VM_CASE(DUP) {
        PUSH(*desc_at(desc_below_top(sp, 0)));
        VM_NEXT;
      }
      VM_CASE(DUP_SLOT) {
        if (fused::augmented_assign(sp, pc, limit, pf, ab)) VM_NEXT;
        PUSH(null_value);
        PUSH(*desc_at(desc_below_top(sp, 1)));
        VM_NEXT;
      }
      VM_CASE(DROP) {
        sp -= 8;
        VM_NEXT;
      }

      // ---- Co-expression transfers ------------------------------------------------
      VM_CASE(CO_ACTIVATE) {
        if (SWITCHING(coexpr_activate()) == RC_FAIL) goto fail;
        VM_NEXT;
      }
      VM_CASE(CO_RETURN) {
        if (SWITCHING(coexpr_return()) == RC_FAIL) goto fail;
        VM_NEXT;
      }
      VM_CASE(CO_FAIL) {
        SWITCHING(coexpr_fail());
        VM_NEXT;
      }

      VM_DEFAULT {
        char message[48];
        std::snprintf(message, sizeof message, "unimplemented opcode: %ld\n", static_cast<long>(op));
        PROTECT(system_error(message));
      }
    }

    // ---- Result of a routine that may suspend (args, rc) ------------------------
  generator_result:
    RELOAD();
    switch (rc) {
      case RC_FAIL: goto fail;
      case RC_UNWIND_RETURN: goto proc_return_check;
      case RC_UNWIND_EXPR_END: goto expr_end_check;
      case RC_UNWIND_FAIL: goto proc_fail_check;
      case RC_UNWIND_LIMIT: goto limit_check;
      case RC_UNWIND_EXPR_RETURN: goto expr_return_check;
      case RC_LOOP_SUSPEND:
        WRUN_ASSERT(sp == second_word(args + 8 * (loop_resumer_of(loop_suspension).slots - 1)));
        interp_depth += 1;
        frame_kind = loop_suspension;
        goto loop_suspend;
      default: sp = second_word(args); VM_NEXT;
    }

      // ---- Removal of frames, each after its depth check ---------------------------
      // A frame made by an outer activation is removed by returning the unwind
      // code through the suspended routine; the outer activation continues here.
// The activations of loop-run generators above this one's are left at once.
#define DEPTH_CHECK(frame_depth, code)                      \
  if (word_t depth = (frame_depth); depth < interp_depth) { \
    if (depth >= own_depth) {                               \
      interp_depth = static_cast<int32_t>(depth);           \
    } else {                                                \
      interp_depth = own_depth - 1;                         \
      PUBLISH();                                            \
      return code;                                          \
    }                                                       \
  }
// The caller's registers back from the procedure frame.
#define LEAVE_PROC_FRAME()                             \
  do {                                                 \
    const ProcFrameLinks saved = proc_frame_links(pf); \
    ef = saved.expr;                                   \
    gf = saved.gen;                                    \
    pc = saved.ipc;                                    \
    ab = saved.arg_base;                               \
    pf = saved.proc;                                   \
  } while (0)
  expr_end_check:
    DEPTH_CHECK(frame_word(ef, ExprFrame::depth), RC_UNWIND_EXPR_END);
    ef = frame_word(ef, ExprFrame::saved_expr);
    VM_NEXT;

  expr_return_check:
    DEPTH_CHECK(frame_word(ef, ExprFrame::depth), RC_UNWIND_EXPR_RETURN);
    sp = ef - 4;
    ef = frame_word(ef, ExprFrame::saved_expr);
    PUSH(saved_result);
    VM_NEXT;

  limit_check:
    DEPTH_CHECK(frame_word(ef, ExprFrame::depth), RC_UNWIND_LIMIT);
    sp = ef - 4;
    ef = frame_word(ef, ExprFrame::saved_expr);
    VM_NEXT;

  // The procedure returns the value in returned, through its slot 0.
  proc_return_value : {
    const ProcBlock* block = slot_proc_block(ab);
    store_pair(ab, returned);
    call_depth -= 1;
    if (trace_enabled()) PROTECT(trace_return(block, desc_at(ab)));
  }
  proc_return_check:
    DEPTH_CHECK(frame_word(pf, ProcFrame::depth), RC_UNWIND_RETURN);
    sp = second_word(ab);
    LEAVE_PROC_FRAME();
    VM_NEXT;

  proc_fail_check:
    DEPTH_CHECK(frame_word(pf, ProcFrame::depth), RC_UNWIND_FAIL);
    LEAVE_PROC_FRAME();
    goto fail;
#undef DEPTH_CHECK
#undef LEAVE_PROC_FRAME

    // ---- Failure: resume the newest generator, or leave the frame --------------------
  fail:
    if (!gf) {
      if (!ef) [[unlikely]]
        PROTECT(no_expression_frame());
      addr_t e = ef;
      pc = frame_word(e, ExprFrame::failure);
      gf = frame_word(e, ExprFrame::saved_gen);
      sp = e - 4;
      ef = frame_word(e, ExprFrame::saved_expr);
      if (!pc) goto fail;
      VM_NEXT;
    }
    {
      addr_t g = gf;
      word_t gkind = frame_word(g, GenFrame::kind);
      if (gkind == GEN_TO_BY && fused::counted_loop_step(g, sp, pc, ef, limit)) {
        if (const fused::LoopBody body = fused::loop_body(pc); body != fused::LoopBody::MAY_FUSE) {
          if (body == fused::LoopBody::OTHER) VM_NEXT;
          // The body's EXPR_BEGIN_NOFAIL, run here.
          FETCH_CHECK(pc);
          pc += 2;
          PUSH_EXPR_FRAME(0, (PushSite{pc, OP_EXPR_BEGIN_NOFAIL, sp + 4}));
          VM_NEXT;
        }
        const fused::LoopRun run = fused::counted_loop_run(g, sp, pc, ef, limit, pf, ab);
        sp = run.sp;
        pc = run.pc;
        ef = run.ef;
        if (run.failed) goto fail;
        VM_NEXT;
      }
      if (gkind == GEN_PROC) {
        ab = frame_word(g, GenFrame::saved_arg_base);
        if (trace_enabled()) PROTECT(trace_resume(slot_proc_block(ab)));
      }
      pc = frame_word(g, GenFrame::resume);
      ef = frame_word(g, GenFrame::saved_expr);
      gf = frame_word(g, GenFrame::saved_gen);
      sp = g - 4;
      switch (gen_frame_kind(gkind)) {
        case GEN_NATIVE:
          interp_depth -= 1;
          PUBLISH();
          return RC_RESUME;
        case GEN_EXPR: goto fail;
        case GEN_TO_BY:
          // As the routine's activation would return RC_RESUME to it.
          interp_depth -= 1;
          args = desc_below_top(sp, 3);
          if (!loop_generator::to_by_next(desc_at(args))) goto fail;
          interp_depth += 1;
          frame_kind = GEN_TO_BY;
          goto loop_suspend;
        case GEN_BUILTIN: {
          // As the routine would go on after RC_RESUME, in this activation,
          // with the registers the nested one would have published.
          interp_depth -= 1;
          const LoopResumerEntry& r = loop_resumer_of(gkind);
          args = g - 8 * r.slots;
          rc = PROTECT(r.resume(desc_at(args), loop_state_of(gkind)));
          goto generator_result;
        }
        case GEN_PROC:
          pf = frame_word(g, GenFrame::saved_proc);
          if (addr_t env = frame_word(pf, ProcFrame::scan_env)) exchange_scan_env(env);
          call_depth += 1;
          VM_NEXT;
        default: PROTECT(system_error("unknown generator frame kind"));
      }
    }
  }
}
