// Cset complement, and difference, intersection and union of csets or sets.
#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/set_ops.h"
#include "values/regions.h"

namespace {
enum class CsetOp { Complement, Difference, Intersection, Union };

// Combines the operands' bit maps word by word into a new cset, leaving slot 0 alone until the
// result is complete.
int16_t cset_operation(Descriptor* args, CsetOp op) {
  // Reserving must precede the conversions: m1 and m2 are raw pointers, which a collection would
  // not update if it moved their Blocks.
  if (!reserve_block_or_report(sizeof(CsetBlock))) return RC_FAIL;
  uint16_t buf1[CSET_WORDS], buf2[CSET_WORDS];
  const uint16_t* m1;
  const uint16_t* m2 = nullptr;
  if (conv_cset(&args[1], &m1, buf1) == CV_FAIL) return fail_with_error(op == CsetOp::Complement ? 104 : 120, &args[1]);
  // For a complement the test stops before slot 2 is looked at, and m2 stays null; the Complement
  // case below never reads it.
  if (op != CsetOp::Complement && conv_cset(&args[2], &m2, buf2) == CV_FAIL) return fail_with_error(120, &args[2]);
  // Maps may point into Blocks; the allocation below cannot collect (reserved).
  addr_t result = alloc_cset();
  uint16_t* bits = at<CsetBlock>(result)->bits;
  for (int w = 0; w < CSET_WORDS; ++w) {
    // With words 0x00F0 and 0x0030, difference gives 0x00C0, intersection 0x0030 and union 0x00F0.
    switch (op) {
      // The operand of ~ is promoted to int, so the cast drops the extra high bits: 0x000F gives
      // 0xFFF0.
      case CsetOp::Complement: bits[w] = static_cast<uint16_t>(~m1[w]); break;
      case CsetOp::Difference: bits[w] = static_cast<uint16_t>(m1[w] & ~m2[w]); break;
      case CsetOp::Intersection: bits[w] = static_cast<uint16_t>(m1[w] & m2[w]); break;
      case CsetOp::Union: bits[w] = static_cast<uint16_t>(m1[w] | m2[w]); break;
    }
  }
  args[0] = Descriptor::of_block(TypeCset, result);
  return RC_VALUE;
}

// Sets when both operands are non-strings and either is a set; else csets.
int16_t cset_or_set(Descriptor* args, CsetOp op, int16_t (*set_op)(Descriptor*)) {
  const Descriptor& a = args[1];
  const Descriptor& b = args[2];
  // A string paired with a set skips this block and goes to cset_operation, where conv_cset
  // decides whether each operand is acceptable.
  if (!a.is_string() && !b.is_string()) {
    bool a_set = a.has_type(TypeSet), b_set = b.has_type(TypeSet);
    // The error names the operand that is not a set, whichever side it is on.
    if (a_set && !b_set) return fail_with_error(119, &args[2]);
    if (b_set && !a_set) return fail_with_error(119, &args[1]);
    if (a_set && b_set) return set_op(args);
  }
  return cset_operation(args, op);
}
}  // namespace

int16_t op_complement(Descriptor* args) { return cset_operation(args, CsetOp::Complement); }
int16_t op_difference(Descriptor* args) { return cset_or_set(args, CsetOp::Difference, set_difference); }
int16_t op_intersect(Descriptor* args) { return cset_or_set(args, CsetOp::Intersection, set_intersection); }
int16_t op_union(Descriptor* args) { return cset_or_set(args, CsetOp::Union, set_union); }
