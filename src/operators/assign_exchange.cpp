// Exchange ":=:" and reversible exchange "<->": slots 1 and 2 the
// variables, slot 3 a work slot. The result is the first variable.
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/assign_common.h"
#include "operators/variables.h"

namespace {

// Substrings of the same variable: after the earlier one changes length,
// the later one's position moves by the difference.
struct Adjustment {
  word_t first = 0, second = 0;
};

Adjustment position_adjustment(const Descriptor& v1, const Descriptor& v2) {
  Adjustment a;
  if (v1.tag != SubstrVarTag || v2.tag != SubstrVarTag) return a;
  const SubstrVarBlock* b1 = v1.block<SubstrVarBlock>();
  const SubstrVarBlock* b2 = v2.block<SubstrVarBlock>();
  if (b1->var.value != b2->var.value) return a;
  if (b1->position > b2->position)
    a.first = b1->length - b2->length;
  else if (b2->position > b1->position)
    a.second = b2->length - b1->length;
  return a;
}

void move_substring(const Descriptor& v, word_t by) {
  if (by) v.block<SubstrVarBlock>()->position += by;
}

// Slot 0 receives *from0, slot 3 receives *from3; sign +1 does, -1 undoes
// the position adjustment.
int16_t swap_values(Descriptor* args, Descriptor* from0, Descriptor* from3, const Adjustment& a, word_t sign) {
  if (int16_t rc = assign_status(doasgn(&args[0], from0)); rc != RC_VALUE) return rc;
  move_substring(args[3], sign * a.second);
  if (int16_t rc = assign_status(doasgn(&args[3], from3)); rc != RC_VALUE) return rc;
  move_substring(args[0], sign * a.first);
  return RC_VALUE;
}

// Leaves the variables in slots 0 and 3 and their old values in 1 and 2,
// then exchanges them.
int16_t exchange(Descriptor* args, Adjustment* a) {
  if (!require_variable(&args[1]) || !require_variable(&args[2])) return RC_FAIL;
  args[0] = args[1];
  args[3] = args[2];
  *a = position_adjustment(args[1], args[2]);
  if (deref(&args[1]) == ST_ERROR || deref(&args[2]) == ST_ERROR) return assign_status(ST_ERROR);
  return swap_values(args, &args[2], &args[1], *a, 1);
}

}  // namespace

int16_t op_exchange(Descriptor* args) {
  Adjustment a;
  return exchange(args, &a);
}

int16_t op_rev_exchange(Descriptor* args) {
  Adjustment a;
  if (int16_t rc = exchange(args, &a); rc != RC_VALUE) return rc;
  int16_t rc = interp(GEN_NATIVE, &args[0]);
  if (rc != RC_RESUME) return rc;
  // Resumed: the exchange is undone in the same order.
  swap_values(args, &args[1], &args[2], a, -1);
  return RC_FAIL;
}
