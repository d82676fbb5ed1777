// What the operator routines share with each other and with the built-ins:
// exact integer arithmetic, numeric operands, the six relations, the set
// operations, and the steps of the operators that look into a value.
#pragma once
#include <cstdint>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/assertions.h"
#include "operators/variables.h"
#include "values/descriptor.h"
#include "values/memory_image.h"
#include "values/regions.h"

// ---- Shared steps of the operators that look into a value: size, subscript,
// section, element generation and random selection.

// Copies slot 1 into the work slot and dereferences slot 1 in place. False
// after a reported dereferencing error.
inline bool take_operand(Descriptor* args, int work_slot) {
  args[work_slot] = args[1];
  return !args[1].is_variable() || ok_or_report(deref_inline(&args[1]));
}

// A variable designating a Descriptor at address d inside the Block at b.
inline Descriptor inner_variable(addr_t b, const Descriptor* d) {
  addr_t a = addr_of(d);
  return Descriptor::of_var(a, (a - b) / 4);
}
// The slot that holds element k (0-based) of the element Block b, whose
// slots are a ring starting at first: a subtraction, not a division.
inline word_t list_slot_index(const ListElemBlock* b, word_t k) {
  WRUN_ASSERT(b->first >= 0 && b->first < b->slots && k >= 0 && k < b->slots);
  const word_t i = b->first + k;
  return i >= b->slots ? i - b->slots : i;
}
// A variable designating slot k (0-based) of the element Block e.
inline Descriptor list_slot_variable(addr_t e, word_t k) { return inner_variable(e, &at<ListElemBlock>(e)->slot[k]); }

// Element p (1-based, within the count) of list l: its element Block and slot.
void locate_list_element(const Descriptor& l, word_t p, addr_t* elem, word_t* slot, const char* botch);
// Where the last walk along a chain of element Blocks ended, so that the
// next subscript near it (the usual case: a loop over the positions) need
// not walk again from an end; it belongs to the list list_cursor_list
// (0: none). Blocks move only in a collection; positions shift only by
// push and by the removals, which forget it.
struct ListCursor {
  uint64_t epoch = 0;
  Descriptor block;
  word_t base = 0;  // position of block's first element
};
extern ListCursor list_cursor;
extern addr_t list_cursor_list;
inline void forget_list_cursor() { list_cursor_list = 0; }

// Element p of list l when it lies in the Block the last walk ended at:
// its element Block and slot, as locate_list_element would find them
// (leaving the cursor as it is); else false.
inline bool list_element_at_cursor(const Descriptor& l, word_t p, addr_t* elem, word_t* slot) {
  if (list_cursor_list != l.value || list_cursor.epoch != block_epoch) return false;
  const ListElemBlock* b = list_cursor.block.block<ListElemBlock>();
  const word_t k = p - list_cursor.base;
  if (k < 0 || k >= b->used) return false;
  *elem = list_cursor.block.value;
  *slot = list_slot_index(b, k);
  return true;
}

// A new list of elements i .. j-1 of l (1 <= i <= j <= count + 1) in *out.
Status copy_list_section(const Descriptor& l, Descriptor* out, word_t i, word_t j);

// ---- Integer arithmetic shared by the operators and built-ins: exact 32-bit
// sums, differences and products, and integer powers.

// Exact results; one outside the 32-bit range is fatal run-time error 203
// (no offending value), even while errors are converted to failure.
word_t checked_add(word_t a, word_t b);
word_t checked_sub(word_t a, word_t b);
word_t checked_mul(word_t a, word_t b);

// base ^ exponent into *result. 0 ^ n with n <= 0 reports run-time error 204
// and returns false when that is converted to failure. A negative exponent
// gives 0 for every other base; a result outside the 32-bit range is fatal
// error 203, as for the other operators.
bool int_power(word_t base, word_t exponent, word_t* result);

// ---- The operand handling the arithmetic operators share: numeric conversion
// with error 102, and storing a real result.

struct NumericOperand {
  int16_t kind;  // TypeInteger or TypeReal
  NumericValue v;

  bool is_integer() const { return kind == TypeInteger; }
  // An integer converts exactly.
  double real() const { return is_integer() ? static_cast<double>(v.integer) : v.real; }
};

// Converts args[slot]; on failure reports error 102 with that slot and
// returns false (the error was converted to failure).
bool convert_numeric_operand(Descriptor* args, int slot, NumericOperand* out);

// Integers and reals, the common cases, skip the general conversion.
inline bool numeric_operand(Descriptor* args, int slot, NumericOperand* out) {
  const Descriptor d = args[slot];
  if (d.is_integer()) {
    out->kind = TypeInteger;
    out->v.integer = d.integer();
    return true;
  }
  if (d.has_type(TypeReal)) {
    out->kind = TypeReal;
    out->v.real = real_value(d);
    return true;
  }
  return convert_numeric_operand(args, slot, out);
}

// Both operands, the left one first.
inline bool numeric_operands(Descriptor* args, NumericOperand* left, NumericOperand* right) {
  return numeric_operand(args, 1, left) && numeric_operand(args, 2, right);
}

// Stores a new real in args[0]; RC_VALUE, or RC_FAIL after reporting the
// allocator's error.
RoutineCode store_real(Descriptor* args, double r);
// r1 ^ r2 for reals the power operator accepts, its flags cleared.
double library_power(double r1, double r2);

// ---- The six relations, decided from a three-way comparison result -1, 0 or 1;
// shared by the lexical and the numeric comparison operators.

enum class Relation { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

constexpr bool relation_holds(Relation rel, int r) {
  switch (rel) {
    case Relation::Equal: return r == 0;
    case Relation::NotEqual: return r != 0;
    case Relation::Less: return r == -1;
    case Relation::LessEqual: return r != 1;
    case Relation::Greater: return r == 1;
    case Relation::GreaterEqual: return r != -1;
  }
  return false;
}

// ---- Difference, intersection and union of two sets (slots 1 and 2; result in
// slot 0). Called by the "--", "**" and "++" operators once both operands
// are known to be sets.

RoutineCode set_difference(Descriptor* args);
RoutineCode set_intersection(Descriptor* args);
RoutineCode set_union(Descriptor* args);
