// How the interpreter calls the routine of each operator opcode: the slots
// it passes, the work slot it adds, the operands it dereferences first,
// whether the routine may suspend, and the inline fast path it tries first.
// The table is a constant, so that each opcode's call compiles to its own
// straight-line sequence.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>

#include "builtins/routines.h"
#include "operators/fast_paths.h"

struct OperatorCall {
  FixedRoutine routine;
  uint8_t nargs;       // slots after slot 0, work slot included
  uint8_t work_slots;  // nulls the interpreter pushes after the operands
  uint8_t deref_mask;  // bit i: dereference slot i before the call
  bool generator;      // generator result handling (else conditional)
  FastPath fast;       // tried first (after dereferencing), when has_fast
  bool has_fast;
};

namespace operator_call_table {

constexpr uint8_t slots(std::initializer_list<int> s) {
  uint8_t m = 0;
  for (int i : s) m |= uint8_t(1u << i);
  return m;
}

constexpr std::array<OperatorCall, OPERATOR_COUNT + 1> make() {
  std::array<OperatorCall, OPERATOR_COUNT + 1> t{};
  // A negative static count marks the operators that get a work slot.
  // Unless listed below, every operand slot is dereferenced.
#define WRUN_OPERATOR_CALL(mnemonic, routine, symbol, params, statics)                       \
  t[OP_##mnemonic] = {routine,                                                               \
                      uint8_t(params),                                                       \
                      uint8_t((statics) < 0 ? 1 : 0),                                        \
                      uint8_t(((1u << ((params) - ((statics) < 0 ? 1 : 0) + 1)) - 1) & ~1u), \
                      false,                                                                 \
                      nullptr,                                                               \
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
  // (A flag beside the pointer: comparing function addresses is no
  // constant expression in every build.)
  const auto fast = [&t](int op, FastPath f) {
    t[op].fast = f;
    t[op].has_fast = true;
  };
  fast(OP_ASSIGN, fast_path::assign);
  fast(OP_SUBSCRIPT, fast_path::subscript);
  fast(OP_NONNULL_TEST, fast_path::null_test<false>);
  fast(OP_NULL_TEST, fast_path::null_test<true>);
  fast(OP_ADD, fast_path::numbers<OP_ADD>);
  fast(OP_SUBTRACT, fast_path::numbers<OP_SUBTRACT>);
  fast(OP_MULTIPLY, fast_path::numbers<OP_MULTIPLY>);
  fast(OP_DIVIDE, fast_path::numbers<OP_DIVIDE>);
  fast(OP_REMAINDER, fast_path::integers<OP_REMAINDER>);
  fast(OP_NUM_EQ, fast_path::numbers<OP_NUM_EQ>);
  fast(OP_NUM_NE, fast_path::numbers<OP_NUM_NE>);
  fast(OP_NUM_LT, fast_path::numbers<OP_NUM_LT>);
  fast(OP_NUM_LE, fast_path::numbers<OP_NUM_LE>);
  fast(OP_NUM_GT, fast_path::numbers<OP_NUM_GT>);
  fast(OP_NUM_GE, fast_path::numbers<OP_NUM_GE>);
  return t;
}

}  // namespace operator_call_table

// Indexed by opcode 0..OPERATOR_COUNT; entry 0 is empty.
inline constexpr std::array<OperatorCall, OPERATOR_COUNT + 1> operator_calls = operator_call_table::make();
