// How the interpreter calls the routine of each operator opcode: the slots
// it passes, the work slot it adds, the operands it dereferences first, and
// whether the routine may suspend.
#pragma once
#include <array>
#include <cstdint>

#include "builtins/routines.h"

struct OperatorCall {
  FixedRoutine routine;
  uint8_t nargs;       // slots after slot 0, work slot included
  uint8_t work_slots;  // nulls the interpreter pushes after the operands
  uint8_t deref_mask;  // bit i: dereference slot i before the call
  bool generator;      // generator result handling (else conditional)
};

// Indexed by opcode 0..OPERATOR_COUNT; entry 0 is empty.
extern const std::array<OperatorCall, OPERATOR_COUNT + 1> operator_calls;

// The operation table by opcode 0..59: entries 1..43 the operators; the
// others report the system error "call to 'err'\n".
constexpr int OP_ROUTINE_COUNT = 60;
extern const FixedRoutine op_routines[OP_ROUTINE_COUNT];
