/*
 * Picks the region and alignment an opcode demands of an address, tests the address against the
 * loaded program's bounds, and reports a misfit by the instruction's offset in the code.
 */
#include "interp/twin_targets.h"

#include <cstdio>

#include "diag/assertions.h"
#include "diag/errors.h"
#include "startup/program.h"

namespace {
// Compares bytes with the room left instead of adding them to target, so a huge length cannot wrap
// past end. With end 0x100, 8 bytes fit at 0xf8 but not at 0xfc; zero bytes fit even at end
// itself.
bool inside(addr_t target, uint64_t bytes, addr_t begin, addr_t end) {
  return target >= begin && target <= end && bytes <= end - target;
}
}  // namespace

bool twin_target_fits(Opcode twin, addr_t target, uint32_t length, const TwinRegions& r) {
  switch (twin) {
    case OP_JUMP:
    case OP_EXPR_BEGIN: return inside(target, 2, r.code, r.code_end);
    case OP_PUSH_STR: return inside(target, length, r.strings, r.strings_end);
    case OP_PUSH_CSET: return target % 4 == 0 && inside(target, sizeof(CsetBlock), r.code, r.code_end);
    case OP_PUSH_REAL: return target % 4 == 0 && inside(target, sizeof(RealBlock), r.code, r.code_end);
    // Counted from the array's start, so only whole 8-byte slots pass; a target below it wraps in
    // the subtraction, and inside refuses it.
    case OP_GLOBAL_VAR: return (target - r.globals) % 8 == 0 && inside(target, 8, r.globals, r.globals_end);
    case OP_STATIC_VAR: return (target - r.statics) % 8 == 0 && inside(target, 8, r.statics, r.statics_end);
    // An opcode without a case here has no region, so it ends in the system error too.
    default: return false;
  }
}

void check_twin_target(addr_t op_at, Opcode twin, addr_t target, uint32_t length) {
  const TwinRegions r{
      program.code_base, program.records,
      program.strings,   program.strings + static_cast<addr_t>(program_header.code_size - program_header.strings),
      program.globals,   program.globals + 8 * static_cast<addr_t>(program.global_count),
      program.statics,   program.statics + 8 * static_cast<addr_t>(program.static_count)};
  if (twin_target_fits(twin, target, length, r)) [[likely]]
    return;
  WRUN_ASSERT(!"a verified instruction's operand points outside its region");
  char message[120];
  std::snprintf(message, sizeof message, "instruction at offset 0x%x: %s address 0x%x is outside its region",
                static_cast<unsigned>(op_at - program.code_base), opcode_info[twin].name,
                static_cast<unsigned>(target));
  system_error(message);
}
