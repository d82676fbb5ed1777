// The parts of preparing a call that are not on its common path: the
// integer callee (mutual evaluation), the string callee naming a
// procedure, and the list parameter.
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/invoke.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "operators/variables.h"
#include "values/regions.h"

namespace invoke_detail {

// Copies argument p over the callee in slot 0, then pops everything above it, leaving the result
// on top. With n = 3 and p = 2, the descriptor at args + 16 moves to args. Position n + 1 lies
// past the last argument, so it fails.
int16_t select_argument(word_t i, int16_t n, addr_t args) {
  word_t p = conv_position(i, n);
  if (p == CV_FAIL || p == n + 1) return INV_FAILED;
  *desc_at(args) = *desc_at(args + 8 * p);
  stack_top = second_word(args);
  return INV_DONE;
}

bool invoke_by_name(Descriptor* callee, int16_t n) {
  // Converting a copy keeps the callee intact on failure, so other_callee can report the original
  // value in error 106.
  Descriptor name = *callee;
  ConvBuffer buf;
  if (conv_string(&name, buf) == CV_FAIL || conv_procedure(&name, n) == CV_FAIL) return false;
  *callee = name;
  return true;
}

bool gather_list_parameter(addr_t args, int q, int16_t surplus) {
  Descriptor* before = desc_at(args + 8 * (q - 1));
  // The list is built over this slot, so its value is held in a root and restored even on failure.
  // With q = 2, slot 1 is saved and the list ends in slot 2.
  RootSlots root(1);
  root[0] = *before;
  int16_t rc = construct_list(surplus, before);
  if (rc != RC_FAIL) before[1] = before[0];
  before[0] = root[0];
  return rc != RC_FAIL;
}

bool deref_arguments(int16_t n, Descriptor* slot) {
  for (int i = 1; i <= n; ++i) {
    if (slot[i].is_variable() && deref_inline(&slot[i]) == ST_ERROR) {
      run_error(0, nullptr);
      return false;
    }
  }
  return true;
}

int16_t other_callee(int16_t n, addr_t args) {
  Descriptor* slot = desc_at(args);
  Descriptor callee = slot[0];
  word_t i;
  // Tried before the name lookup, so a callee that converts to an integer selects an argument.
  if (conv_integer(&callee, &i) == TypeInteger) return select_argument(i, n, args);
  if (!invoke_by_name(&slot[0], n)) {
    run_error(106, &slot[0]);
    return INV_FAILED;
  }
  return 0;
}

}  // namespace invoke_detail
