// Common instruction sequences the loop runs as one step. Each either ends
// exactly as its instructions would (the stack, the variables, and cur_op
// and cur_args as its last operation leaves them) or changes nothing, and
// the instructions then run one by one: whenever an operand is not a plain
// integer, a result would overflow, or a push would need the stack check.
#pragma once
#include <cstdint>

#include "interp/opcodes.h"
#include "interp/stack.h"
#include "operators/fast_paths.h"

// The places of local n and argument n of the running procedure.
inline addr_t local_var_place(addr_t pf, word_t n) { return pf + 4 * ProcFrame::words + 8 * static_cast<addr_t>(n); }
inline addr_t arg_var_place(addr_t ab, word_t n) { return ab + 8 * static_cast<addr_t>(n + 1); }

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

// v op:= x for op + - * and x a local, an argument or an integer constant:
// DUP_SLOT (pc just past it), the push of x, the operator, ASSIGN. The top
// is the variable v, below it the result slot. limit is the push limit, pf
// and ab the running procedure's frame and slot 0.
[[gnu::always_inline]] inline bool augmented_assign(addr_t& sp, addr_t& pc, addr_t limit, addr_t pf, addr_t ab) {
  // The instructions first, then the values.
  const int16_t push = static_cast<int16_t>(read_half(pc));
  if (push != OP_LOCAL_VAR && push != OP_ARG_VAR && push != OP_PUSH_INT && push != OP_PUSH_ONE) return false;
  const addr_t q = pc + (push == OP_PUSH_ONE ? 2 : 6);  // at the operator
  const int16_t op = static_cast<int16_t>(read_half(q));
  if ((op != OP_ADD && op != OP_SUBTRACT && op != OP_MULTIPLY) || read_half(q + 2) != OP_ASSIGN) return false;
  if (sp + 16 > limit) return false;  // the pushes it saves must fit
  addr_t r = desc_below_top(sp, 1);
  Descriptor* slot = desc_at(r);  // slot 0 of the ASSIGN: result, v, value
  const Descriptor var = load_desc(&slot[1]);
  if (!var.is_variable() || var.is_trapped()) return false;
  const Descriptor v = load_desc(var.target());
  if (!v.is_integer()) return false;
  word_t x;
  switch (push) {
    case OP_LOCAL_VAR:
    case OP_ARG_VAR: {
      const word_t n = read_word(pc + 2);
      const Descriptor place = load_desc(desc_at(push == OP_LOCAL_VAR ? local_var_place(pf, n) : arg_var_place(ab, n)));
      if (!place.is_integer()) return false;
      x = place.integer();
      break;
    }
    case OP_PUSH_INT:
      x = read_word(pc + 2);
      break;
    default:  // PUSH_ONE
      x = 1;
      break;
  }
  word_t result;
  switch (op) {
    case OP_ADD:
      if (__builtin_add_overflow(v.integer(), x, &result)) return false;
      break;
    case OP_SUBTRACT:
      if (__builtin_sub_overflow(v.integer(), x, &result)) return false;
      break;
    default:
      if (__builtin_mul_overflow(v.integer(), x, &result)) return false;
      break;
  }
  const Descriptor value = Descriptor::of_integer(result);
  store_desc(&slot[2], value);
  store_desc(&slot[0], var);
  store_desc(var.target(), value);
  cur_op = OP_ASSIGN;
  cur_args = r;
  sp = second_word(r);
  pc = q + 4;
  return true;
}

}  // namespace fused
