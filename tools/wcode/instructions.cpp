// Reading instructions and procedure Blocks out of a code part.
#include "wcode/wcode.h"

namespace wcode {

// Scans the opcodes in ascending order and skips numbers whose table entry has no name, so a name
// listed twice yields the lower opcode.
int opcode_by_name(std::string_view mnemonic) {
  for (int op = 0; op <= MAX_OPCODE; ++op)
    if (opcode_info[op].name && mnemonic == opcode_info[op].name) return op;
  return -1;
}

bool read_instruction(std::span<const uint8_t> code, uint32_t offset, Instruction& out) {
  // Widening to 64 bits keeps an offset near the top of the 32-bit range from wrapping round and
  // passing the check.
  if (uint64_t(offset) + 2 > code.size()) return false;
  uint16_t op = get_half(code, offset);
  int len = instruction_length(op);
  // A zero length marks an opcode that is not accepted; it must be turned away before op indexes
  // opcode_info. Until this test passes, out is untouched.
  if (len == 0 || uint64_t(offset) + len > code.size()) return false;
  out.opcode = op;
  out.operand_count = opcode_info[op].operand_count;
  out.length = uint32_t(len);
  for (int i = 0; i < out.operand_count; ++i) out.operand[i] = int32_t(get_word(code, offset + 2 + 4 * i));
  return true;
}

bool read_proc_block(std::span<const uint8_t> code, uint32_t offset, ProcSpec& out, uint32_t& entry) {
  if (uint64_t(offset) + PROC_BLOCK_FIXED > code.size()) return false;
  auto w = [&](uint32_t i) { return int32_t(get_word(code, offset + 4 * i)); };
  if (w(0) != int32_t(TypeProc)) return false;
  ProcSpec p;
  entry = uint32_t(w(2));
  p.param_count = w(3);
  p.local_count = w(4);
  p.static_count = w(5);
  p.first_static = w(6);
  p.name = {uint32_t(w(7)), uint32_t(w(8))};
  // A record constructor names only its fields, counted by param_count. Otherwise a negative
  // param_count contributes its magnitude: -2 parameters, 1 local and 3 statics make 6 names.
  int64_t names = p.local_count == -2 ? int64_t(p.param_count)
                                      : int64_t(p.param_count < 0 ? -int64_t(p.param_count) : p.param_count) +
                                            p.local_count + p.static_count;
  if (names < 0 || w(1) != int64_t(PROC_BLOCK_FIXED) + 8 * names ||
      uint64_t(offset) + PROC_BLOCK_FIXED + 8 * uint64_t(names) > code.size())
    return false;
  // Each name takes two words after the nine fixed ones, so name 1 is read from words 11 and 12.
  for (int64_t i = 0; i < names; ++i)
    p.names.push_back({uint32_t(w(9 + 2 * uint32_t(i))), uint32_t(w(10 + 2 * uint32_t(i)))});
  out = std::move(p);
  return true;
}

}  // namespace wcode
