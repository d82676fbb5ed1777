// Trace messages written to the error stream while &trace is not 0. Each
// routine counts &trace down when it is positive (a negative &trace traces
// without limit) and flushes the error stream after its message. Callers
// test &trace before calling (trace_enabled()).
#pragma once
#include <cstdint>

#include "diag/assertions.h"
#include "startup/static_values.h"
#include "values/descriptor.h"

// True when &trace is not 0. Inline: it is asked at every procedure call.
inline bool trace_enabled() {
  WRUN_ASSERT(trace_on == (keyword_trace && keyword_int(keyword_trace) != 0));
  return trace_on;
}

// Procedure events. args is the address of argument 1; result the address
// of the returned or suspended value.
void trace_call(const ProcBlock* block, int nargs, const Descriptor* args);
void trace_return(const ProcBlock* block, const Descriptor* result);
void trace_fail(const ProcBlock* block);
void trace_suspend(const ProcBlock* block, const Descriptor* result);
void trace_resume(const ProcBlock* block);

// Co-expression events. The caller passes the value shown: the transmitted
// value for an activation, the delivered result for a return.
void trace_coexpr_activate(const CoexprBlock* current, const CoexprBlock* target, const Descriptor* value);
void trace_coexpr_return(const CoexprBlock* current, const CoexprBlock* activator, const Descriptor* value);
void trace_coexpr_fail(const CoexprBlock* current, const CoexprBlock* activator);
