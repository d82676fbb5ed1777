// Co-expressions: creation and refresh, the activator stacks, and the three
// transfers. Each co-expression has its interpreter stack in its static
// region allocation and a native machine context of its own.
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "diag/trace.h"
#include "interp/coexpr_ops.h"
#include "interp/constructs.h"
#include "interp/invoke.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "operators/variables.h"
#include "platform/coswitch.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {
constexpr int16_t XFER_ACTIVATE = 10, XFER_RETURN = 11, XFER_FAIL = 12;
int16_t transfer_kind = 0;

CoexprBlock* coexpr_block(addr_t c) { return at<CoexprBlock>(c); }
addr_t stack_start(addr_t c) { return c + sizeof(CoexprBlock); }

void save_registers(CoexprBlock* c) {
  c->proc_frame = proc_frame;
  c->arg_base = arg_base;
  c->expr_frame = expr_frame;
  c->gen_frame = gen_frame;
  c->ipc = ipc;
  c->stack_top = stack_top;
  c->interp_depth = interp_depth;
}

void load_registers(const CoexprBlock* c) {
  proc_frame = c->proc_frame;
  arg_base = c->arg_base;
  expr_frame = c->expr_frame;
  gen_frame = c->gen_frame;
  ipc = c->ipc;
  stack_top = c->stack_top;
  interp_depth = c->interp_depth;
}

// A fresh co-expression allocation with nothing on its stack yet, so that a
// collection meeting it before it is filled in finds a valid, empty Block.
addr_t new_coexpr() {
  addr_t c = alloc_coexpr();
  if (!c) return 0;
  CoexprBlock* b = coexpr_block(c);
  b->proc_frame = b->expr_frame = b->gen_frame = b->ipc = b->transmit = 0;
  b->arg_base = stack_start(c);
  b->stack_top = stack_start(c) - 4;
  b->interp_depth = 0;
  b->refresh = Descriptor::null();
  std::memset(b->context, 0, sizeof b->context);
  return c;
}

void push_words(addr_t* top, const void* from, uint32_t bytes) {
  std::memcpy(at(*top + 4), from, bytes);
  *top += bytes;
}

// Lays the arguments, the procedure frame copy and the locals on a new
// stack; marker is the ten frame words, saved the na + nl Descriptors.
// Context word 1 of a co-expression whose first frame did not fit its stack.
constexpr int OVERFLOW_PENDING = 1;
// Room the first frame leaves for what its expression pushes before a call
// checks the stack.
constexpr uint64_t FIRST_FRAME_MARGIN = 400;

void fill_stack(addr_t c, const word_t* marker, const Descriptor* args, word_t na, const Descriptor* locals, word_t nl,
                addr_t entry) {
  CoexprBlock* b = coexpr_block(c);
  // The arguments, the frame and the locals, then two nulls above them.
  const uint64_t end = uint64_t{stack_start(c)} + 8 * uint64_t(na) + 4 * ProcFrame::words + 8 * uint64_t(nl) + 16;
  if (end + FIRST_FRAME_MARGIN > coexpr_stack_end(c)) {
    // Nothing is written past the allocation; the co-expression keeps its
    // empty stack and overflows when it first runs, as a deep one would.
    b->context[OVERFLOW_PENDING] = 1;
    return;
  }
  addr_t top = stack_start(c) - 4;
  push_words(&top, args, 8 * na);
  const addr_t frame = top + 4;
  push_words(&top, marker, 4 * REFRESH_MARKER_WORDS);
  set_frame_word(frame, ProcFrame::saved_proc, 0);
  top = frame + 4 * ProcFrame::words - 4;
  push_words(&top, locals, 8 * nl);
  const Descriptor nulls[2] = {Descriptor::null(), Descriptor::null()};
  push_words(&top, nulls, sizeof nulls);
  b->proc_frame = frame;
  b->arg_base = stack_start(c);
  b->ipc = entry;
  b->gen_frame = b->expr_frame = b->transmit = 0;
  b->interp_depth = 0;
  b->stack_top = top;
}

int32_t context_of(addr_t c) { return c == main_stack ? MAIN_CONTEXT : coexpr_block(c)->context[0]; }

[[noreturn]] void coexpr_entry() {
  interp(0, nullptr);
  system_error("INTERP() RETURNED IN COSWITCH");
}

void coswitch(addr_t from, addr_t to, bool first) {
  if (first) {
    int32_t ctx = context_create(coexpr_entry, machine_stack_bytes(coexpr_size));
    if (ctx < 0) system_error("no machine stack for a co-expression");
    coexpr_block(to)->context[0] = ctx;
  }
  if (from != to) context_switch(context_of(from), context_of(to));
}

// Hands control to target, which continues with the registers saved in it.
void transfer(addr_t cur, addr_t target, int16_t kind, bool first) {
  save_registers(coexpr_block(cur));
  load_registers(coexpr_block(target));
  stack_limit = push_limit(coexpr_stack_end(target));
  current_coexpr = Descriptor::of_block(TypeCoexpr, target);
  transfer_kind = kind;
  coswitch(cur, target, first);
}

bool push_activator(addr_t c, addr_t a) {
  CoexprBlock* cb = coexpr_block(c);
  ActivationStackBlock* b = at<ActivationStackBlock>(cb->activators);
  if (b->count > 0 && b->entry[b->count - 1].activator == a) {
    ++b->entry[b->count - 1].repeat;
    return true;
  }
  if (b->count >= ACTIVATION_ENTRIES) {
    addr_t nb = alloc_activation_block();
    if (!nb) return false;
    at<ActivationStackBlock>(nb)->older = cb->activators;
    cb->activators = nb;
    b = at<ActivationStackBlock>(nb);
  }
  b->entry[b->count++] = {1, a};
  return true;
}

addr_t pop_activator(addr_t c) {
  CoexprBlock* cb = coexpr_block(c);
  addr_t ba = cb->activators;
  if (ba && at<ActivationStackBlock>(ba)->count == 0) {
    addr_t emptied = ba;
    ba = at<ActivationStackBlock>(ba)->older;
    static_free(emptied);
  }
  if (!ba || at<ActivationStackBlock>(ba)->count == 0) system_error("empty activator stack\n");
  ActivationStackBlock* b = at<ActivationStackBlock>(ba);
  addr_t a = b->entry[b->count - 1].activator;
  if (--b->entry[b->count - 1].repeat == 0) --b->count;
  cb->activators = ba;
  return a;
}

constexpr int16_t ACTIVATED_FIRST = 1, ACTIVATED_AGAIN = 2;

// Pushes a as c's activator, giving c its first activation stack block when
// it has never run: ACTIVATED_FIRST, ACTIVATED_AGAIN, or ST_ERROR (recorded).
int16_t record_activation(addr_t c, addr_t a) {
  int16_t kind = ACTIVATED_AGAIN;
  if (!coexpr_block(c)->activators) {
    addr_t b = alloc_activation_block();
    if (!b) return ST_ERROR;
    coexpr_block(c)->activators = b;
    kind = ACTIVATED_FIRST;
  }
  if (!push_activator(c, a)) return ST_ERROR;
  return kind;
}
}  // namespace

RoutineCode create(addr_t code, Descriptor* args) {
  addr_t c = new_coexpr();
  if (!c) return fail_recorded_error();
  // Slot 0 keeps the new Block alive through the reservation's collection.
  args[0] = Descriptor::of_block(TypeCoexpr, c);
  const word_t na = frame_word(proc_frame, ProcFrame::nargs) + 1;
  const word_t nl = desc_at(arg_base)->block<ProcBlock>()->local_count;
  if (!reserve_block_or_report(refresh_block_bytes(static_cast<uint32_t>(na + nl)) + 8)) return RC_FAIL;
  addr_t r = alloc_refresh(code, na, nl);
  RefreshBlock* rb = at<RefreshBlock>(r);
  std::memcpy(rb->marker, at(proc_frame), sizeof rb->marker);
  rb->marker[ProcFrame::saved_proc] = 0;
  std::memcpy(rb->saved, desc_at(arg_base), 8 * na);
  const Descriptor* locals = desc_at(proc_frame + 4 * ProcFrame::words);
  std::memcpy(rb->saved + na, locals, 8 * nl);
  coexpr_block(c)->refresh = Descriptor::of_block(TypeRefresh, r);
  fill_stack(c, rb->marker, rb->saved, na, locals, nl, code);
  return RC_VALUE;
}

RoutineCode op_refresh(Descriptor* args) {
  if (!args[1].has_type(TypeCoexpr)) return fail_with_error(118, &args[1]);
  // The main co-expression was never created from an expression: there is
  // no state to start over from.
  if (args[1].block<CoexprBlock>()->refresh.is_null()) return fail_with_error(205, &args[1]);
  addr_t c = new_coexpr();
  if (!c) return fail_recorded_error();
  const Descriptor refresh = args[1].block<CoexprBlock>()->refresh;
  coexpr_block(c)->refresh = refresh;
  const RefreshBlock* rb = refresh.block<RefreshBlock>();
  const word_t na = rb->marker[ProcFrame::nargs] + 1;
  fill_stack(c, rb->marker, rb->saved, na, rb->saved + na, rb->local_count, static_cast<addr_t>(rb->entry));
  args[0] = Descriptor::of_block(TypeCoexpr, c);
  return RC_VALUE;
}

RoutineCode coexpr_activate() {
  const addr_t top = stack_top - 4;  // X, the co-expression
  const addr_t v_slot = top - 8;     // the transmitted value
  cur_args = v_slot - 8;
  cur_op = 47;
  Descriptor* x = desc_at(top);
  if (!deref_or_report(x)) return RC_FAIL;
  if (!x->has_type(TypeCoexpr)) return fail_with_error(118, x);
  const addr_t cur = current_coexpr.value, target = x->value;
  Descriptor t = *desc_at(v_slot);
  if (deref_escaping(&t) == ST_ERROR) return fail_recorded_error();
  // Activation stack blocks come from the static region, whose allocator
  // can collect: t waits in a root slot meanwhile.
  int16_t pushed;
  {
    RootSlots root(1);
    root[0] = t;
    pushed = record_activation(target, cur);
    t = root[0];
  }
  if (pushed == ST_ERROR) return fail_recorded_error();
  const bool first = pushed == ACTIVATED_FIRST;
  if (trace_enabled()) trace_coexpr_activate(coexpr_block(cur), coexpr_block(target), desc_at(v_slot));
  coexpr_block(cur)->transmit = v_slot;
  if (addr_t slot = coexpr_block(target)->transmit) {
    *desc_at(slot) = t;
    coexpr_block(target)->transmit = 0;
  }
  if (coexpr_block(target)->context[OVERFLOW_PENDING]) stack_overflow();
  transfer(cur, target, XFER_ACTIVATE, first);
  // Resumed: the registers are ours again.
  if (transfer_kind == XFER_FAIL) return RC_FAIL;
  stack_top -= 8;
  return RC_VALUE;
}

RoutineCode coexpr_return() {
  const addr_t cur = current_coexpr.value;
  Descriptor v = *desc_at(stack_top - 4);
  if (deref_escaping(&v) == ST_ERROR) return fail_recorded_error();
  ++coexpr_block(cur)->results;
  const addr_t a = pop_activator(cur);
  // a's transmit is its pending activation's slot. It is null when a has
  // been resumed meanwhile and now waits in a return or failure of its own
  // (it activated cur, cur activated it back): the word below its stack top
  // is then no slot, and the value has nowhere to go.
  if (addr_t slot = coexpr_block(a)->transmit) {
    *desc_at(slot) = v;
    coexpr_block(a)->transmit = 0;
    if (trace_enabled()) trace_coexpr_return(coexpr_block(cur), coexpr_block(a), desc_at(slot));
  } else if (trace_enabled()) {
    trace_coexpr_return(coexpr_block(cur), coexpr_block(a), &v);
  }
  transfer(cur, a, XFER_RETURN, false);
  return RC_VALUE;
}

RoutineCode coexpr_fail() {
  const addr_t cur = current_coexpr.value;
  const addr_t a = pop_activator(cur);
  if (trace_enabled()) trace_coexpr_fail(coexpr_block(cur), coexpr_block(a));
  coexpr_block(a)->transmit = 0;
  transfer(cur, a, XFER_FAIL, false);
  return RC_VALUE;
}

void release_coexpr_context(addr_t c) {
  if (c != main_stack) context_release(coexpr_block(c)->context[0]);
}

addr_t coexpr_stack_end(addr_t c) { return c == main_stack ? stack_end : c + coexpr_size; }

void interp_stack_overflow() {
  if (current_coexpr.value == main_stack) fatal_error(-301, nullptr);
  stack_overflow();
}
