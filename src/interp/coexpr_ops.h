// The co-expression transfer instructions. Each works on the published
// registers (stack_top, ipc and the frame registers) and returns when
// control comes back to the running co-expression, with the registers it
// then has: RC_FAIL when the transfer is to fail, else RC_VALUE.
#pragma once
#include <cstdint>

int16_t coexpr_activate();
int16_t coexpr_return();
int16_t coexpr_fail();
