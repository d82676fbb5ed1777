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

// Routines of other areas that the interpreter calls.
#include "builtins/keywords.h"
#include "convert/convert.h"
#include "diag/trace.h"
#include "startup/static_values.h"

[[gnu::weak]] bool trace_enabled() { return keyword_trace && keyword_int(keyword_trace) != 0; }
[[gnu::weak]] void trace_call(const ProcBlock*, int, const Descriptor*) {}
[[gnu::weak]] void trace_return(const ProcBlock*, const Descriptor*) {}
[[gnu::weak]] void trace_fail(const ProcBlock*) {}
[[gnu::weak]] void trace_suspend(const ProcBlock*, const Descriptor*) {}
[[gnu::weak]] void trace_resume(const ProcBlock*) {}
[[gnu::weak]] int16_t keywd(int16_t, Descriptor*) { system_error("keywords not yet available"); }
[[gnu::weak]] word_t conv_position(word_t, word_t) { system_error("conv_position not yet available"); }
[[gnu::weak]] int16_t conv_procedure(Descriptor*, word_t) { system_error("conv_procedure not yet available"); }
