// Checks of every instruction fetch, compiled into the checking builds
// only: that the instruction is one the load-time verifier accepted (the
// sanitizer and fuzz builds), and a limit on the instructions a run may
// execute (the fuzz build, where a program that merely loops is no finding).
#pragma once
#include <cstdint>

#include "values/descriptor.h"

#if defined(WRUN_CHECK_FETCH)
// System error for an instruction in the code the verifier did not accept.
void check_fetch(addr_t pc);
#define FETCH_CHECK(pc) check_fetch(pc)
#else
#define FETCH_CHECK(pc) ((void)0)
#endif

// Instructions a run may execute before it ends with exit status 0; 0 for
// no limit. Counted only in the fuzz build (WRUN_FUZZ_BUILD).
extern uint64_t instruction_limit;

#if defined(WRUN_CHECK_FETCH)
// Instructions fetched so far (counted in the fuzz build).
uint64_t instructions_executed();
#endif
