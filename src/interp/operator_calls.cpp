/*
 * Lays out the operator routines in list order, with op_err filling index 0 and the sixteen
 * entries after them.
 */
#include "interp/operator_calls.h"

#include "diag/errors.h"
#include "interp/opcodes.h"

namespace {
RoutineCode op_err(Descriptor*) { system_error("call to 'err'\n"); }
}  // namespace

#define WRUN_OP_ROUTINE(mnemonic, routine, symbol, params, statics) routine,
const FixedRoutine op_routines[OP_ROUTINE_COUNT] = {
    op_err, WRUN_OPERATORS(WRUN_OP_ROUTINE) op_err, op_err, op_err, op_err, op_err, op_err, op_err, op_err,
    op_err, op_err, op_err, op_err, op_err, op_err, op_err, op_err};
#undef WRUN_OP_ROUTINE
// A short initializer would otherwise silently leave null pointers.
static_assert(OPERATOR_COUNT + 1 + 16 == OP_ROUTINE_COUNT);
