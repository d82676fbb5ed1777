// The common cases of a few operators, done inline by the interpreter
// before it calls the operator's routine: integer arithmetic that stays in
// range, integer comparisons, assignment to a plain variable, a subscript
// of a list in one element Block, a record's field. Each
// returns FAST_PATH_NOT_TAKEN without touching the arguments when its case
// does not apply, so that the routine then sees exactly what it would have
// seen and reports any error itself.
#pragma once
#include <cstdint>

#include "convert/convert.h"
#include "interp/stack.h"
#include "operators/operators.h"
#include "startup/program.h"

constexpr int16_t FAST_PATH_NOT_TAKEN = 0;
using FastPath = int16_t (*)(Descriptor* args);

namespace fast_path {

// Operands and results are loaded and stored whole (load_desc, store_desc):
// they were pushed whole an instruction or two before.
inline int16_t store(Descriptor* args, word_t r) {
  store_desc(&args[0], Descriptor::of_integer(r));
  return RC_VALUE;
}

// An integer operation on integer operands, or FAST_PATH_NOT_TAKEN when an
// operand is not an integer or op declines (returns false).
template <class Op>
[[gnu::always_inline]] inline int16_t integers(Descriptor* args, Op op) {
  const Descriptor a = load_desc(&args[1]), b = load_desc(&args[2]);
  word_t r;
  if (!a.is_integer() || !b.is_integer() || !op(a.integer(), b.integer(), r)) return FAST_PATH_NOT_TAKEN;
  return store(args, r);
}

// An overflow is left to the routine, which reports it.
inline int16_t add(Descriptor* args) {
  return integers(args, [](word_t a, word_t b, word_t& r) { return !__builtin_add_overflow(a, b, &r); });
}
inline int16_t subtract(Descriptor* args) {
  return integers(args, [](word_t a, word_t b, word_t& r) { return !__builtin_sub_overflow(a, b, &r); });
}
inline int16_t multiply(Descriptor* args) {
  return integers(args, [](word_t a, word_t b, word_t& r) { return !__builtin_mul_overflow(a, b, &r); });
}

// A zero divisor, and -1 (whose quotient can overflow and whose remainder
// the hardware cannot always take), are left to the routine.
inline bool plain_divisor(word_t b) { return b != 0 && b != -1; }
inline int16_t divide(Descriptor* args) {
  return integers(args, [](word_t a, word_t b, word_t& r) { return plain_divisor(b) && (r = a / b, true); });
}
inline int16_t remainder(Descriptor* args) {
  return integers(args, [](word_t a, word_t b, word_t& r) { return plain_divisor(b) && (r = a % b, true); });
}

// Like the numeric comparison, the right operand is the result whether or
// not the relation holds.
template <Relation rel>
inline int16_t compare(Descriptor* args) {
  const Descriptor a = load_desc(&args[1]), b = load_desc(&args[2]);
  if (!a.is_integer() || !b.is_integer()) return FAST_PATH_NOT_TAKEN;
  store_desc(&args[0], b);
  return relation_holds(rel, a.integer() < b.integer() ? -1 : a.integer() > b.integer() ? 1 : 0) ? RC_VALUE : RC_FAIL;
}

// The result is the variable assigned to.
inline int16_t assign(Descriptor* args) {
  const Descriptor v = load_desc(&args[1]);
  if (!v.is_variable() || v.is_trapped()) return FAST_PATH_NOT_TAKEN;
  store_desc(&args[0], v);
  store_desc(v.target(), load_desc(&args[2]));
  return RC_VALUE;
}

// The value of an operand as the routine's in-place dereferencing would
// make it; false for a trapped variable, which only the routine handles.
inline bool plain_value(const Descriptor& d, Descriptor& value) {
  if (!d.is_variable()) {
    value = d;
    return true;
  }
  if (d.is_trapped()) return false;
  value = load_desc(d.target());
  return true;
}

// l[i] for a list held in one element Block and an integer i that selects
// an element: slot 3 the operand as pushed, slot 1 its value, slot 0 the
// element's variable, as the routine leaves them.
inline int16_t subscript(Descriptor* args) {
  const Descriptor pushed = load_desc(&args[1]), index = load_desc(&args[2]);
  Descriptor list;
  if (!index.is_integer() || !plain_value(pushed, list) || !list.has_type(TypeList)) return FAST_PATH_NOT_TAKEN;
  const ListBlock* header = list.block<ListBlock>();
  const word_t p = conv_position(index.integer(), header->count);
  if (p == CV_FAIL || p > header->count || header->first.value != header->last.value) return FAST_PATH_NOT_TAKEN;
  const addr_t e = header->first.value;
  const ListElemBlock* elements = at<ListElemBlock>(e);
  store_desc(&args[3], pushed);
  store_desc(&args[1], list);
  store_desc(&args[0], list_slot_variable(e, (elements->first + p - 1) % elements->slots));
  return RC_VALUE;
}

// r.f for a record r that has the field f: slot 1 the record (dereferenced
// in place), slot 0 the field's variable, as field_reference leaves them.
inline bool field(Descriptor* args) {
  Descriptor record;
  if (!plain_value(load_desc(&args[1]), record) || !record.has_type(TypeRecord)) return false;
  const word_t type = record.block<RecordBlock>()->constructor.block<ProcBlock>()->static_count;
  const word_t index = read_word(program.field_table +
                                 4 * static_cast<addr_t>(args[2].integer() * program.record_count + type - 1));
  if (index < 0) return false;
  const uint32_t offset = RECORD_FIXED + 8 * static_cast<uint32_t>(index);
  store_desc(&args[1], record);
  store_desc(&args[0], Descriptor::of_var(record.value + offset, offset / 4));
  return true;
}

}  // namespace fast_path
