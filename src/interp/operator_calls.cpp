#include "interp/operator_calls.h"

#include "diag/errors.h"
#include "interp/opcodes.h"

namespace {

int16_t op_err(Descriptor*) { system_error("call to 'err'\n"); }

constexpr uint8_t slots(std::initializer_list<int> s) {
  uint8_t m = 0;
  for (int i : s) m |= uint8_t(1u << i);
  return m;
}

constexpr std::array<OperatorCall, OPERATOR_COUNT + 1> make_operator_calls() {
  std::array<OperatorCall, OPERATOR_COUNT + 1> t{};
  // A negative static count marks the operators that get a work slot.
  // Unless listed below, every operand slot is dereferenced.
#define WRUN_OPERATOR_CALL(mnemonic, routine, symbol, params, statics)                   \
  t[OP_##mnemonic] = {routine, uint8_t(params), uint8_t((statics) < 0 ? 1 : 0),           \
                      uint8_t(((1u << ((params) - ((statics) < 0 ? 1 : 0) + 1)) - 1) & ~1u), \
                      false};
  WRUN_OPERATORS(WRUN_OPERATOR_CALL)
#undef WRUN_OPERATOR_CALL
  // Variables reach these routines as pushed.
  t[OP_ASSIGN].deref_mask = slots({2});
  t[OP_REV_ASSIGN].deref_mask = slots({2});
  t[OP_SUBSCRIPT].deref_mask = slots({2});
  t[OP_SECTION].deref_mask = slots({2, 3});
  for (int op : {OP_ELEMENTS, OP_NONNULL_TEST, OP_NULL_TEST, OP_RANDOM, OP_REV_EXCHANGE, OP_EXCHANGE, OP_DEREF})
    t[op].deref_mask = 0;
  for (int op : {OP_ELEMENTS, OP_REV_ASSIGN, OP_REV_EXCHANGE, OP_TAB_MATCH, OP_TO_BY}) t[op].generator = true;
  return t;
}

}  // namespace

const std::array<OperatorCall, OPERATOR_COUNT + 1> operator_calls = make_operator_calls();

#define WRUN_OP_ROUTINE(mnemonic, routine, symbol, params, statics) routine,
const FixedRoutine op_routines[OP_ROUTINE_COUNT] = {
    op_err, WRUN_OPERATORS(WRUN_OP_ROUTINE) op_err, op_err, op_err, op_err, op_err, op_err, op_err, op_err,
    op_err, op_err, op_err, op_err, op_err, op_err, op_err, op_err};
#undef WRUN_OP_ROUTINE
static_assert(OPERATOR_COUNT + 1 + 16 == OP_ROUTINE_COUNT);
