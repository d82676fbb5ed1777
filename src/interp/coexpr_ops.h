// The co-expression transfer instructions. Each works on the published
// registers (stack_top, ipc and the frame registers) and returns when
// control comes back to the running co-expression, with the registers it
// then has: RC_FAIL when the transfer is to fail, else RC_VALUE.
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "values/memory_image.h"

RoutineCode coexpr_activate();
RoutineCode coexpr_return();
RoutineCode coexpr_fail();

// Frees the machine context of a co-expression that was collected.
void release_coexpr_context(addr_t c);
// End of the interpreter stack of co-expression c.
addr_t coexpr_stack_end(addr_t c);
