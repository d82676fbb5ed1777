// The fetch checks of the checking builds (interp/fetch_check.h).
#include "interp/fetch_check.h"

#include <cstdio>

#include "diag/errors.h"
#include "startup/program.h"

// Reports a system error at a fetch from the program's code that the verifier did not accept; the
// fuzz build also counts fetches against the limit.
uint64_t instruction_limit = 0;

#if defined(WRUN_CHECK_FETCH)
namespace {
volatile uint64_t executed = 0;  // read by the fuzz harness's timer
}

uint64_t instructions_executed() { return executed; }

void check_fetch(addr_t pc) {
  if (pc >= program.code_base && pc < program.records && !verified_instruction(pc)) {
    char message[80];
    std::snprintf(message, sizeof message, "instruction at offset 0x%x was not verified",
                  static_cast<unsigned>(pc - program.code_base));
    system_error(message);
  }
#if defined(WRUN_FUZZ_BUILD)
  executed = executed + 1;
  // The count already includes this fetch, so with a limit of 5 the sixth fetch exits before its
  // instruction runs.
  if (instruction_limit && executed > instruction_limit) exit_program(0);
#endif
}
#endif
