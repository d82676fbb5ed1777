/*
 * Holds the slower operand conversion, for values that are neither integer nor real, and the
 * storing of real results, which tries a quick allocation before falling back to new_real.
 */
#include "operators/arith_operands.h"

#include <cstddef>
#include <cstring>

#include "builtins/arguments.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/regions.h"

bool convert_numeric_operand(Descriptor* args, int slot, NumericOperand* out) {
  // kind doubles as the conversion status, so v is meaningful only after true.
  out->kind = conv_numeric(&args[slot], &out->v);
  if (out->kind != CV_FAIL) return true;
  run_error(102, &args[slot]);
  return false;
}

int16_t store_real(Descriptor* args, double r) {
  if (addr_t b = alloc_block_if_room(TypeReal, sizeof(RealBlock))) {
    std::memcpy(at(b + offsetof(RealBlock, value)), &r, sizeof r);
    args[0] = Descriptor::of_block(TypeReal, b);
    return RC_VALUE;
  }
  if (new_real(r, &args[0]) == ST_ERROR) return fail_recorded_error();
  return RC_VALUE;
}
