// Bit operations on 32-bit integers: iand, ior, ixor, icom, ishift.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"

namespace {
// Converts slots 1..n to integers (error 101); false after a reported error.
bool integer_args(Descriptor* args, int n, uint32_t* out) {
  for (int k = 1; k <= n; ++k) {
    word_t v;
    // Stops at the first slot that fails, so a later bad argument is not looked at or reported.
    if (!integer_arg(&args[k], &v)) return false;
    out[k - 1] = static_cast<uint32_t>(v);
  }
  return true;
}

template <class Op>
int16_t bitwise(Descriptor* args, int n, Op op) {
  uint32_t v[2];
  if (!integer_args(args, n, v)) return RC_FAIL;
  // The operation runs on unsigned words and its bits are read back as a signed integer: icom(5)
  // is 0xFFFFFFFA, which is -6.
  args[0] = Descriptor::of_integer(static_cast<word_t>(op(v[0], v[1])));
  return RC_VALUE;
}
}  // namespace

int16_t bi_iand(Descriptor* args) { return bitwise(args, 2, [](uint32_t a, uint32_t b) { return a & b; }); }
int16_t bi_ior(Descriptor* args) { return bitwise(args, 2, [](uint32_t a, uint32_t b) { return a | b; }); }
int16_t bi_ixor(Descriptor* args) { return bitwise(args, 2, [](uint32_t a, uint32_t b) { return a ^ b; }); }
int16_t bi_icom(Descriptor* args) { return bitwise(args, 1, [](uint32_t a, uint32_t) { return ~a; }); }
int16_t bi_ishift(Descriptor* args) {
  return bitwise(args, 2, [](uint32_t a, uint32_t b) {
    const word_t j = static_cast<word_t>(b);
    // C++ leaves a shift by 32 or more undefined, so these counts give 0 instead.
    if (j <= -32 || j >= 32) return 0u;
    // A negative count shifts right, and since a is unsigned zeros come in at the top: ishift(-1,
    // -28) is 0xFFFFFFFF >> 28 = 15.
    return j >= 0 ? a << j : a >> -j;
  });
}
