// The common cases of a few operators, done inline by the interpreter
// before it calls the operator's routine: integer arithmetic that stays in
// range, integer comparisons, real arithmetic and comparisons that need no
// collection, assignment to a plain variable, a subscript of a list in one
// element Block or in the Block its last walk ended at, a record's field. Each
// returns FAST_PATH_NOT_TAKEN without touching the arguments when its case
// does not apply, so that the routine then sees exactly what it would have
// seen and reports any error itself.
#pragma once
#include <cstdint>

#include "convert/convert.h"
#include "interp/opcodes.h"
#include "interp/stack.h"
#include "operators/operators.h"
#include "platform/fpe.h"
#include "startup/program.h"
#include "values/regions.h"

constexpr int16_t FAST_PATH_NOT_TAKEN = 0;
using FastPath = int16_t (*)(Descriptor* args);

namespace fast_path {

// An integer operator (+ - * / % and the numeric comparisons, opcode op)
// on operand values a and b: RC_VALUE or RC_FAIL with the result in r, or
// FAST_PATH_NOT_TAKEN when an operand is not an integer or the routine must
// decide (overflow; a divisor 0, or -1, whose quotient can overflow and
// whose remainder the hardware cannot always take). Like the numeric
// comparison, the right operand is a comparison's result whether or not
// the relation holds.
[[gnu::always_inline]] inline int16_t integer_operation(int op, Descriptor a, Descriptor b, Descriptor& r) {
  if (!a.is_integer() || !b.is_integer()) return FAST_PATH_NOT_TAKEN;
  const word_t x = a.integer(), y = b.integer();
  if (op >= OP_NUM_EQ && op <= OP_NUM_NE) {
    bool holds;
    // Tests, not a switch: op varies in the fused forms, where a chain of
    // branches predicts better than one indirect jump.
    if (op == OP_NUM_EQ)
      holds = x == y;
    else if (op == OP_NUM_NE)
      holds = x != y;
    else if (op == OP_NUM_LT)
      holds = x < y;
    else if (op == OP_NUM_LE)
      holds = x <= y;
    else if (op == OP_NUM_GT)
      holds = x > y;
    else
      holds = x >= y;
    r = b;
    return holds ? RC_VALUE : RC_FAIL;
  }
  word_t z;
  if (op == OP_ADD) {
    if (__builtin_add_overflow(x, y, &z)) return FAST_PATH_NOT_TAKEN;
  } else if (op == OP_SUBTRACT) {
    if (__builtin_sub_overflow(x, y, &z)) return FAST_PATH_NOT_TAKEN;
  } else if (op == OP_MULTIPLY) {
    if (__builtin_mul_overflow(x, y, &z)) return FAST_PATH_NOT_TAKEN;
  } else if (op == OP_DIVIDE || op == OP_REMAINDER) {
    if (y == 0 || y == -1) return FAST_PATH_NOT_TAKEN;
    z = op == OP_DIVIDE ? x / y : x % y;
  } else {
    return FAST_PATH_NOT_TAKEN;
  }
  r = Descriptor::of_integer(z);
  return RC_VALUE;
}

// A real operand's value, or an integer's (which converts exactly); false
// for the values only the routine converts.
[[gnu::always_inline]] inline bool real_operand(Descriptor d, double& r) {
  if (d.is_integer()) {
    r = d.integer();
    return true;
  }
  if (!d.has_type(TypeReal)) return false;
  r = real_value(d);
  return true;
}

// + - * / and the numeric comparisons (opcode op) on the values x and y of
// two numbers not both integers, as the routines do them, short of the
// floating-point check: the new real's value in z and whether a
// comparison holds; false when the routine must decide (a zero divisor,
// another operator). A comparison's value is its right operand's.
[[gnu::always_inline]] inline bool real_arithmetic(int op, double x, double y, double& z, bool& holds) {
  z = y;
  holds = true;
  if (op >= OP_NUM_EQ && op <= OP_NUM_NE) {
    const int t = x < y ? -1 : x > y ? 1 : 0;
    holds = relation_holds(op == OP_NUM_EQ   ? Relation::Equal
                           : op == OP_NUM_NE ? Relation::NotEqual
                           : op == OP_NUM_LT ? Relation::Less
                           : op == OP_NUM_LE ? Relation::LessEqual
                           : op == OP_NUM_GT ? Relation::Greater
                                             : Relation::GreaterEqual,
                           t);
    return true;
  }
  if (op == OP_ADD)
    z = x + y;
  else if (op == OP_SUBTRACT)
    z = x - y;
  else if (op == OP_MULTIPLY)
    z = x * y;
  else if (op == OP_DIVIDE && y != 0.0)
    z = x / y;
  else
    return false;
  return true;
}

// real_arithmetic with the new real in r, or FAST_PATH_NOT_TAKEN when the
// routine must decide (a flag raised, a zero divisor) or the new Block needs
// a collection. A comparison's result is its right operand as a new real
// whether or not the relation holds.
[[gnu::always_inline]] inline int16_t real_operation(int op, Descriptor a, Descriptor b, Descriptor& r) {
  double x, y;
  // Two integers stay integers, whatever integer_operation declined.
  if (a.is_integer() && b.is_integer()) return FAST_PATH_NOT_TAKEN;
  if (!real_operand(a, x) || !real_operand(b, y)) return FAST_PATH_NOT_TAKEN;
  double z;
  bool holds;
  if (!real_arithmetic(op, x, y, z, holds)) return FAST_PATH_NOT_TAKEN;
  if (op < OP_NUM_EQ || op > OP_NUM_NE) {
    // The routine computes the same again and raises error 204 itself.
    fpe_settle(z);
    if (fpe_handler_installed && fpe_raised()) return FAST_PATH_NOT_TAKEN;
  }
  const addr_t block = alloc_real_if_room(z);
  if (!block) return FAST_PATH_NOT_TAKEN;
  r = Descriptor::of_block(TypeReal, block);
  return holds ? RC_VALUE : RC_FAIL;
}

// integer_operation for operator opcode Op on its slots. Operands and
// results are loaded and stored whole (load_desc, store_desc): they were
// pushed whole an instruction or two before.
template <int Op>
[[gnu::always_inline]] inline int16_t integers(Descriptor* args) {
  Descriptor r;
  const int16_t rc = integer_operation(Op, load_desc(&args[1]), load_desc(&args[2]), r);
  if (rc != FAST_PATH_NOT_TAKEN) store_desc(&args[0], r);
  return rc;
}

// integers, then real_operation, for operator opcode Op on its slots.
template <int Op>
[[gnu::always_inline]] inline int16_t numbers(Descriptor* args) {
  Descriptor r;
  const Descriptor a = load_desc(&args[1]), b = load_desc(&args[2]);
  int16_t rc = integer_operation(Op, a, b, r);
  if (rc == FAST_PATH_NOT_TAKEN) rc = real_operation(Op, a, b, r);
  if (rc != FAST_PATH_NOT_TAKEN) store_desc(&args[0], r);
  return rc;
}

// The result is the variable assigned to.
[[gnu::always_inline]] inline int16_t assign(Descriptor* args) {
  const Descriptor v = load_desc(&args[1]);
  if (!v.is_variable() || v.is_trapped()) return FAST_PATH_NOT_TAKEN;
  store_desc(&args[0], v);
  store_desc(v.target(), load_desc(&args[2]));
  return RC_VALUE;
}

// The value of an operand as the routine's in-place dereferencing would
// make it; false for a trapped variable, which only the routine handles.
[[gnu::always_inline]] inline bool plain_value(const Descriptor& d, Descriptor& value) {
  if (!d.is_variable()) {
    value = d;
    return true;
  }
  if (d.is_trapped()) return false;
  value = load_desc(d.target());
  return true;
}

// /x (WantNull false) and \x (true) of a plain variable: slot 0
// the operand as pushed, as the routines leave it.
template <bool WantNull>
[[gnu::always_inline]] inline int16_t null_test(Descriptor* args) {
  const Descriptor pushed = load_desc(&args[1]);
  if (!pushed.is_variable() || pushed.is_trapped()) return FAST_PATH_NOT_TAKEN;
  store_desc(&args[0], pushed);
  return load_desc(pushed.target()).is_null() == WantNull ? RC_VALUE : RC_FAIL;
}

// list_element for a list of several element Blocks (kept out of the
// interpreter's code, where the one-Block case is the hot one).
[[gnu::noinline]] inline bool element_at_cursor(Descriptor list, word_t p, addr_t& e, word_t& slot) {
  return list_element_at_cursor(list, p, &e, &slot);
}

// The element Block e and slot of list[index] for an integer index that
// selects an element of a list held in one element Block, or in the Block
// the list's cursor is at; false, with the cursor as it was, otherwise.
[[gnu::always_inline]] inline bool list_element(Descriptor list, Descriptor index, addr_t& e, word_t& slot) {
  if (!index.is_integer() || !list.has_type(TypeList)) return false;
  const ListBlock* header = list.block<ListBlock>();
  const word_t p = conv_position(index.integer(), header->count);
  if (p == CV_FAIL || p > header->count) return false;
  e = header->first.value;
  if (e != header->last.value) return element_at_cursor(list, p, e, slot);
  slot = list_slot_index(at<ListElemBlock>(e), p - 1);
  return true;
}

// l[i] as list_element takes it: slot 3 the operand as pushed, slot 1 its
// value, slot 0 the element's variable, as the routine leaves them.
inline int16_t subscript(Descriptor* args) {
  const Descriptor pushed = load_desc(&args[1]);
  Descriptor list;
  addr_t e;
  word_t slot;
  if (!plain_value(pushed, list) || !list_element(list, load_desc(&args[2]), e, slot)) return FAST_PATH_NOT_TAKEN;
  store_desc(&args[3], pushed);
  store_desc(&args[1], list);
  store_desc(&args[0], list_slot_variable(e, slot));
  return RC_VALUE;
}

// The offset in record's Block of its field number field, or 0 when its
// kind of record has no such field.
[[gnu::always_inline]] inline uint32_t record_field_offset(Descriptor record, word_t field) {
  const word_t type = record.block<RecordBlock>()->constructor.block<ProcBlock>()->static_count;
  const word_t index =
      read_word(program.field_table + 4 * static_cast<addr_t>(field * program.record_count + type - 1));
  return index < 0 ? 0 : RECORD_FIXED + 8 * static_cast<uint32_t>(index);
}

// r.f for a record r that has the field f: slot 1 the record (dereferenced
// in place), slot 0 the field's variable, as field_reference leaves them.
inline bool field(Descriptor* args) {
  Descriptor record;
  if (!plain_value(load_desc(&args[1]), record) || !record.has_type(TypeRecord)) return false;
  const uint32_t offset = record_field_offset(record, args[2].integer());
  if (!offset) return false;
  store_desc(&args[1], record);
  store_desc(&args[0], Descriptor::of_var(record.value + offset, offset / 4));
  return true;
}

}  // namespace fast_path
