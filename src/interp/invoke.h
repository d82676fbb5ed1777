// Invocation: preparing a CALL, and the variables that must not escape a
// procedure or co-expression. Both are in the header: every call and return
// of the interpreter goes through them.
#pragma once
#include <cstdint>

#include "diag/errors.h"
#include "diag/trace.h"
#include "interp/coexpr_ops.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "operators/variables.h"
#include "platform/coswitch.h"
#include "values/descriptor.h"

// Results of prepare_call.
constexpr int16_t INV_FIXED = 201;    // call the built-in's entry with the fixed form
constexpr int16_t INV_FAILED = 202;   // the call fails
constexpr int16_t INV_DONE = 203;     // a procedure was entered, or the result is in slot 0
constexpr int16_t INV_VARARGS = 204;  // call the built-in's entry with the counted form

// The running co-expression's stack region starts at its Block.
inline addr_t running_stack_start() { return current_coexpr.value ? current_coexpr.value : main_stack; }

// Whether place lies on the running co-expression's stack, up to top.
inline bool on_running_stack(addr_t place, addr_t top) { return place >= running_stack_start() && place <= top; }

// A variable designating a slot of the running co-expression's stack (up to
// stack_top, which must be current) is replaced by its value, as it is about
// to be discarded or copied. ST_OK or ST_ERROR. Inline: every procedure
// return asks it.
inline int16_t deref_escaping(Descriptor* d) {
  if (!d->is_variable()) return ST_OK;
  addr_t place;
  if (!d->is_trapped())
    place = d->value;
  else if (d->tag == SubstrVarTag)
    place = d->block<SubstrVarBlock>()->var.value;
  else
    return ST_OK;
  if (!on_running_stack(place, stack_top)) return ST_OK;
  return deref_inline(d);
}

namespace invoke_detail {
// Mutual evaluation: an integer callee selects one of the arguments.
// INV_DONE with the argument (unchanged) in slot 0, or INV_FAILED.
int16_t select_argument(word_t i, int16_t n, addr_t args);
// A string callee naming a procedure of arity n becomes that procedure.
bool invoke_by_name(Descriptor* callee, int16_t n);
// Gathers the arguments from slot q on into a list in slot q (the list
// parameter of a procedure with q parameters). False when the list cannot
// be made (the error has been reported and converted to failure).
bool gather_list_parameter(addr_t args, int q, int16_t surplus);
// A callee in slot 0 that is not a procedure: INV_DONE or INV_FAILED when
// the call is settled (mutual evaluation, error 106), else 0 with slot 0
// now the procedure a string named.
int16_t other_callee(int16_t n, addr_t args);
// Dereferences arguments 1 .. n of slot. False after an error (reported).
bool deref_arguments(int16_t n, Descriptor* slot);

// Bytes that must stay free above the stack top when a procedure is entered
// on the main stack, besides its frame and locals.
constexpr uint32_t STACK_MARGIN = 400;

// Whether a procedure with `locals` locals can be entered with the stack
// top at sp: its frame, locals and STACK_MARGIN fit the running stack,
// whose push limit is limit.
inline bool frame_fits(addr_t sp, word_t locals, addr_t limit) {
  const uint64_t needed = uint64_t(sp) + STACK_MARGIN + 4 * ProcFrame::words + 8 * uint64_t(locals);
  return needed <= uint64_t(limit) + 4 + PUSH_SLACK;
}

}  // namespace invoke_detail

// The callee is the Descriptor n places below the top (stack_top), the
// arguments the n above it. *args gets slot 0, *count the argument count
// for the built-in forms. Inlined although plain_call takes the common
// calls: out of line it made the counted loop 1.16x slower at the same
// instruction count (layout), for no gain on fib.
[[gnu::always_inline]] inline int16_t prepare_call(int16_t n, addr_t* out_args, int16_t* out_count) {
  using namespace invoke_detail;
  addr_t sp = stack_top;
  addr_t args = desc_below_top(sp, n);
  *out_args = args;
  cur_args = args;
  cur_nargs = n;
  Descriptor* slot = desc_at(args);

  if (slot[0].is_variable() && deref_inline(&slot[0]) == ST_ERROR) {
    run_error(0, nullptr);
    return INV_FAILED;
  }
  if (!slot[0].has_type(TypeProc)) {
    if (int16_t r = other_callee(n, args)) return r;
  }

  // Plain variables are dereferenced without a call, so that the common
  // case keeps its registers; any trapped one sends every argument, in
  // order, through the out-of-line path.
  bool trapped = false;
  for (int i = 1; i <= n; ++i) trapped |= slot[i].is_trapped();
  if (trapped) [[unlikely]] {
    if (!deref_arguments(n, slot)) return INV_FAILED;
  } else {
    for (int i = 1; i <= n; ++i)
      if (slot[i].is_variable()) slot[i] = *slot[i].target();
  }

  // Adjust the arguments to the parameters.
  const ProcBlock* block = slot[0].block<ProcBlock>();
  int16_t params = static_cast<int16_t>(block->param_count);
  if (params >= 0) {
    for (; n < params; ++n) push_desc(sp, null_desc, stack_limit, PushSite{ipc, cur_op, args});
    if (n > params) sp = second_word(args + 8 * params);
    n = params;
    cur_nargs = n;
  } else if (block->local_count >= 0) {
    int q = -params;
    for (; n < q - 1; ++n) push_desc(sp, null_desc, stack_limit, PushSite{ipc, cur_op, args});
    stack_top = sp;
    if (!gather_list_parameter(args, q, static_cast<int16_t>(n - (q - 1)))) return INV_FAILED;
    block = slot[0].block<ProcBlock>();
    sp = second_word(args + 8 * q);
    n = static_cast<int16_t>(q);
    cur_nargs = n;
  }

  if (block->local_count < 0) {
    *out_count = n;
    stack_top = sp;
    return params == -1 || block->local_count == -2 ? INV_VARARGS : INV_FIXED;
  }

  // Enter the wcode procedure.
  word_t locals = block->local_count;
  if (!frame_fits(sp, locals, stack_limit)) [[unlikely]] {
    if (running_stack_start() == main_stack) fatal_error(-301, nullptr);
    stack_overflow();  // a co-expression's stacks share one allocation
  }
  addr_t frame = sp + 4;
  push_proc_frame(sp, n, {proc_frame, expr_frame, gen_frame, arg_base, ipc}, interp_depth);
  arg_base = args;
  proc_frame = frame;
  if (trace_enabled()) {
    stack_top = sp;
    trace_call(block, n, &slot[1]);
  }
  ipc = static_cast<addr_t>(block->entry);
  expr_frame = 0;
  gen_frame = 0;
  for (word_t i = 0; i < locals; ++i) push_desc(sp, null_desc);
  stack_top = sp;
  call_depth += 1;
  return INV_DONE;
}

// Replaces the plain variables among arguments 1 .. n of slot by their
// values; false at the first trapped one (those before it are replaced).
[[gnu::always_inline]] inline bool replace_plain_arguments(Descriptor* slot, int16_t n) {
  for (int i = 1; i <= n; ++i) {
    const Descriptor d = load_desc(&slot[i]);
    if (!d.is_variable()) continue;
    if (d.is_trapped()) return false;
    store_desc(&slot[i], load_desc(d.target()));
  }
  return true;
}

// Enters the wcode procedure block with its n arguments at args, once
// its frame and locals are known to fit above sp: pushes the frame and the
// null locals, and points the registers at the procedure.
[[gnu::always_inline]] inline void enter_procedure(const ProcBlock* block, int16_t n, addr_t args, addr_t& sp,
                                                   addr_t& pc, addr_t& ef, addr_t& gf, addr_t& pf, addr_t& ab) {
  const word_t locals = block->local_count;
  const addr_t frame = sp + 4;
  push_proc_frame(sp, n, {pf, ef, gf, ab, pc}, interp_depth);
  ab = args;
  pf = frame;
  pc = static_cast<addr_t>(block->entry);
  ef = 0;
  gf = 0;
  for (word_t i = 0; i < locals; ++i) push_desc(sp, null_desc);
  call_depth += 1;
}

// The common call, made with the loop's own registers. The callee (slot 0
// at args, or the plain variable there, as a global procedure's name is) is
// a wcode procedure given exactly its parameters, entered when tracing is
// off and its frame fits: INV_DONE. Or it is a built-in (a record constructor
// included), whose arguments are adjusted when the nulls fit below the push
// limit: INV_FIXED or INV_VARARGS, with *count set, for the loop to call.
// No argument may be a trapped variable. Either ends as prepare_call would.
// Otherwise 0, with nothing changed but plain variables among the
// arguments replaced by their values (as prepare_call replaces them
// first), and prepare_call takes the call.
[[gnu::always_inline]] inline int16_t plain_call(int16_t n, addr_t args, addr_t& sp, addr_t& pc, addr_t& ef, addr_t& gf,
                                                 addr_t& pf, addr_t& ab, addr_t limit, int16_t* count) {
  using namespace invoke_detail;
  Descriptor* slot = desc_at(args);
  Descriptor callee = load_desc(&slot[0]);
  if (callee.is_variable()) {
    if (callee.is_trapped()) return 0;
    callee = load_desc(callee.target());
  }
  if (!callee.has_type(TypeProc)) return 0;
  const ProcBlock* block = callee.block<ProcBlock>();
  const int16_t params = static_cast<int16_t>(block->param_count);
  const word_t locals = block->local_count;
  // A wcode procedure is entered here only when given exactly its
  // parameters (the arguments then end at sp); prepare_call adjusts others.
  if (locals >= 0) {
    if (n != params || trace_enabled() || !frame_fits(sp, locals, limit)) return 0;
    if (!replace_plain_arguments(slot, n)) return 0;
    store_desc(&slot[0], callee);
    cur_args = args;
    cur_nargs = n;
    enter_procedure(block, n, args, sp, pc, ef, gf, pf, ab);
    return INV_DONE;
  }
  const addr_t top = n < params ? sp + 8 * (params - n) : params >= 0 ? second_word(args + 8 * params) : sp;
  if (top > limit) return 0;
  if (!replace_plain_arguments(slot, n)) return 0;
  store_desc(&slot[0], callee);
  for (; n < params; ++n) push_desc(sp, null_desc);
  sp = top;
  if (params >= 0) n = params;
  cur_args = args;
  cur_nargs = n;
  *count = n;
  return params == -1 || locals == -2 ? INV_VARARGS : INV_FIXED;
}
