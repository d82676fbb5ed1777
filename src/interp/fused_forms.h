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
inline addr_t local_var_place(word_t n) { return proc_frame + 4 * ProcFrame::words + 8 * static_cast<addr_t>(n); }
inline addr_t arg_var_place(word_t n) { return arg_base + 8 * static_cast<addr_t>(n + 1); }

namespace fused {

// ASSIGN; DROP with the stack as it stands: the assignment of a generator's
// result (on top) to a plain variable below it, as in every v := a to b.
// pc is at the ASSIGN; on success it is past the DROP.
[[gnu::always_inline]] inline bool assign_drop(addr_t& sp, addr_t& pc) {
  if (read_half(pc) != OP_ASSIGN || read_half(pc + 2) != OP_DROP) return false;
  addr_t a = desc_below_top(sp, 2);
  Descriptor* slot = desc_at(a);
  if (slot[2].is_variable() || fast_path::assign(slot) != RC_VALUE) return false;
  cur_op = OP_ASSIGN;
  cur_args = a;
  sp = a - 4;
  pc += 4;
  return true;
}

// v op:= x for op + - * and x a local, an argument or an integer constant:
// DUP_SLOT (pc just past it), the push of x, the operator, ASSIGN. The top
// is the variable v, below it the result slot. limit is the push limit.
[[gnu::always_inline]] inline bool augmented_assign(addr_t& sp, addr_t& pc, addr_t limit) {
  if (sp + 16 > limit) return false;  // the pushes it saves must fit
  addr_t q = pc;
  word_t x;
  switch (read_half(q)) {
    case OP_LOCAL_VAR:
    case OP_ARG_VAR: {
      word_t n = read_word(q + 2);
      const Descriptor* place = desc_at(read_half(q) == OP_LOCAL_VAR ? local_var_place(n) : arg_var_place(n));
      if (!place->is_integer()) return false;
      x = place->integer();
      q += 6;
      break;
    }
    case OP_PUSH_INT:
      x = read_word(q + 2);
      q += 6;
      break;
    case OP_PUSH_ONE:
      x = 1;
      q += 2;
      break;
    default:
      return false;
  }
  if (read_half(q + 2) != OP_ASSIGN) return false;
  addr_t r = desc_below_top(sp, 1);
  Descriptor* slot = desc_at(r);  // slot 0 of the ASSIGN: result, v, value
  if (!slot[1].is_variable() || slot[1].is_trapped()) return false;
  Descriptor* v = slot[1].target();
  if (!v->is_integer()) return false;
  word_t result;
  switch (read_half(q)) {
    case OP_ADD:
      if (__builtin_add_overflow(v->integer(), x, &result)) return false;
      break;
    case OP_SUBTRACT:
      if (__builtin_sub_overflow(v->integer(), x, &result)) return false;
      break;
    case OP_MULTIPLY:
      if (__builtin_mul_overflow(v->integer(), x, &result)) return false;
      break;
    default:
      return false;
  }
  slot[2] = Descriptor::of_integer(result);
  slot[0] = slot[1];
  *v = slot[2];
  cur_op = OP_ASSIGN;
  cur_args = r;
  sp = second_word(r);
  pc = q + 4;
  return true;
}

}  // namespace fused
