/*
 * Expands the opcode list at compile time into the table that instruction_length reads.
 */
#include "interp/opcodes.h"

namespace {
constexpr std::array<OpcodeInfo, MAX_OPCODE + 1> make_opcode_info() {
  // Numbers the list skips, such as 64, keep a null name.
  std::array<OpcodeInfo, MAX_OPCODE + 1> info{};
// The leading Int keeps ops from being empty; PUSH_STR gives three entries, hence count 2.
#define WRUN_OP_INFO(n, nm, ...)                                      \
  {                                                                   \
    constexpr Operand ops[] = {Operand::Int, ##__VA_ARGS__};          \
    constexpr int count = int(sizeof(ops) / sizeof(ops[0])) - 1;      \
    info[n].name = #nm;                                               \
    info[n].operand_count = count;                                    \
    for (int i = 0; i < count; ++i) info[n].operands[i] = ops[i + 1]; \
  }
  WRUN_OPCODES(WRUN_OP_INFO)
#undef WRUN_OP_INFO
  return info;
}
}  // namespace

const std::array<OpcodeInfo, MAX_OPCODE + 1> opcode_info = make_opcode_info();
