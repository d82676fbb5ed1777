// Stand-ins for the interpreter routines still to come (scanning,
// co-expressions); the real definitions replace them at link time.
#include "diag/errors.h"
#include "interp/coexpr_ops.h"
#include "interp/constructs.h"

[[gnu::weak]] int16_t scan_begin(int16_t, Descriptor*) { system_error("scanning not yet available"); }
[[gnu::weak]] int16_t escan(int16_t, Descriptor*) { system_error("scanning not yet available"); }
[[gnu::weak]] int16_t create(addr_t, Descriptor*) { system_error("co-expressions not yet available"); }
[[gnu::weak]] int16_t coexpr_activate() { system_error("co-expressions not yet available"); }
[[gnu::weak]] int16_t coexpr_return() { system_error("co-expressions not yet available"); }
[[gnu::weak]] int16_t coexpr_fail() { system_error("co-expressions not yet available"); }

