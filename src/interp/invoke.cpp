// Preparing a call: the callee (procedure, integer for mutual evaluation, or
// a string naming a procedure), the arguments adjusted to the parameters,
// and the procedure frame of a wcode procedure.
#include "interp/invoke.h"

#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "diag/trace.h"
#include "interp/coexpr_ops.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "operators/variables.h"
#include "platform/coswitch.h"
#include "values/regions.h"

namespace {

// Bytes that must stay free above the stack top when a procedure is entered
// on the main stack, besides its frame and locals.
constexpr uint32_t STACK_MARGIN = 400;

// The running co-expression's stack region starts at its Block.
addr_t running_stack_start() { return current_coexpr.value ? current_coexpr.value : main_stack; }

// Mutual evaluation: an integer callee selects one of the arguments.
// INV_DONE with the argument (unchanged) in slot 0, or INV_FAILED.
int16_t select_argument(word_t i, int16_t n, addr_t args) {
  word_t p = conv_position(i, n);
  if (p == CV_FAIL || p == n + 1) return INV_FAILED;
  *desc_at(args) = *desc_at(args + 8 * p);
  stack_top = second_word(args);
  return INV_DONE;
}

// A string callee naming a procedure of arity n becomes that procedure.
bool invoke_by_name(Descriptor* callee, int16_t n) {
  Descriptor name = *callee;
  ConvBuffer buf;
  if (conv_string(&name, buf) == CV_FAIL || conv_procedure(&name, n) == CV_FAIL) return false;
  *callee = name;
  return true;
}

// Gathers the arguments from slot q on into a list in slot q (the list
// parameter of a procedure with q parameters). False when the list cannot
// be made (the error has been reported and converted to failure).
bool gather_list_parameter(addr_t args, int q, int16_t surplus) {
  Descriptor* before = desc_at(args + 8 * (q - 1));
  root_slots[1] = *before;
  root_slot_count = 1;
  int16_t rc = construct_list(surplus, before);
  if (rc != RC_FAIL) before[1] = before[0];
  before[0] = root_slots[1];
  root_slot_count = 0;
  return rc != RC_FAIL;
}

}  // namespace

int16_t deref_escaping(Descriptor* d) {
  if (!d->is_variable()) return ST_OK;
  addr_t place;
  if (!d->is_trapped())
    place = d->value;
  else if (d->tag == SubstrVarTag)
    place = d->block<SubstrVarBlock>()->var.value;
  else
    return ST_OK;
  if (place < running_stack_start() || place > stack_top) return ST_OK;
  return deref(d);
}

int16_t prepare_call(int16_t n, addr_t* out_args, int16_t* out_count) {
  addr_t sp = stack_top;
  addr_t args = desc_below_top(sp, n);
  *out_args = args;
  cur_args = args;
  cur_nargs = n;
  Descriptor* slot = desc_at(args);

  if (slot[0].is_variable() && deref(&slot[0]) == ST_ERROR) {
    run_error(0, nullptr);
    return INV_FAILED;
  }
  if (!slot[0].has_type(TypeProc)) {
    Descriptor callee = slot[0];
    word_t i;
    if (conv_integer(&callee, &i) == TypeInteger) return select_argument(i, n, args);
    if (!invoke_by_name(&slot[0], n)) {
      run_error(106, &slot[0]);
      return INV_FAILED;
    }
  }

  for (int i = 1; i <= n; ++i) {
    if (slot[i].is_variable() && deref(&slot[i]) == ST_ERROR) {
      run_error(0, nullptr);
      return INV_FAILED;
    }
  }

  // Adjust the arguments to the parameters.
  const ProcBlock* block = slot[0].block<ProcBlock>();
  int16_t params = static_cast<int16_t>(block->param_count);
  if (params >= 0) {
    for (; n < params; ++n) push_desc(sp, null_desc);
    if (n > params) sp = second_word(args + 8 * params);
    n = params;
    cur_nargs = n;
  } else if (block->local_count >= 0) {
    int q = -params;
    for (; n < q - 1; ++n) push_desc(sp, null_desc);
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
  const uint64_t needed = uint64_t(sp) + STACK_MARGIN + 4 * ProcFrame::words + 8 * uint64_t(locals);
  if (running_stack_start() == main_stack) {
    if (needed > stack_end) fatal_error(-301, nullptr);
  } else if (needed > coexpr_stack_end(running_stack_start())) {
    stack_overflow();  // a co-expression's stacks share one allocation
  }
  addr_t frame = sp + 4;
  push_word(sp, n);
  push_word(sp, static_cast<word_t>(proc_frame));
  push_word(sp, static_cast<word_t>(expr_frame));
  push_word(sp, static_cast<word_t>(gen_frame));
  push_word(sp, static_cast<word_t>(arg_base));
  push_word(sp, static_cast<word_t>(ipc));
  push_word(sp, interp_depth);
  push_word(sp, 0);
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
