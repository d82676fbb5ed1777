// The operand handling the arithmetic operators share: numeric conversion
// with error 102, and storing a real result.
#pragma once
#include <cstdint>

#include "convert/convert.h"
#include "values/descriptor.h"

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
int16_t store_real(Descriptor* args, double r);
