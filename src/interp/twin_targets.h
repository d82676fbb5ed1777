// Where an instruction's absolute twin may point. The interpreter rewrites
// JUMP_REL, EXPR_BEGIN_REL, PUSH_STR_REL, PUSH_CSET_REL, PUSH_REAL_REL,
// GLOBAL_VAR_N and STATIC_VAR_N in place into forms that hold an address,
// computed from operands the load-time verifier checked. The address is checked once more as it is
// written, once per instruction, so that a fault the verifier missed ends in
// a system error rather than a Descriptor pointing outside its region.
#pragma once
#include <cstdint>

#include "interp/opcodes.h"
#include "values/descriptor.h"

// The regions of the loaded program, [begin, end) each.
struct TwinRegions {
  addr_t code, code_end;        // the code part: instructions, cset and real Blocks
  addr_t strings, strings_end;  // identifier strings
  addr_t globals, globals_end;
  addr_t statics, statics_end;
};

// Whether the twin's target (and, for PUSH_STR, its length in bytes) lies
// wholly in the twin's region, aligned as its Block or Descriptor is.
bool twin_target_fits(Opcode twin, addr_t target, uint32_t length, const TwinRegions& r);

// The same for the loaded program; a system error if not.
void check_twin_target(addr_t op_at, Opcode twin, addr_t target, uint32_t length);
