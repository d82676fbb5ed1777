// The one list of opcodes. Everything that needs opcode names, numbers or
// operand kinds (the dispatch table, the assembler, the disassembler, the
// trace and error reports) is generated from it.
#pragma once
#include <array>
#include <cstdint>

// Operand kinds of an instruction, in order.
enum class Operand : uint8_t { Int, Count, Rel, Abs, Index, Stroff };

// X(number, MNEMONIC, operand kinds...)
// Operator opcodes 1..43 carry no operands in the code.
#define WRUN_OPCODES(X)                              \
  X(1, ASSIGN)                                       \
  X(2, ELEMENTS)                                     \
  X(3, CONCAT)                                       \
  X(4, COMPLEMENT)                                   \
  X(5, DIFFERENCE)                                   \
  X(6, DIVIDE)                                       \
  X(7, EQUIV)                                        \
  X(8, INTERSECT)                                    \
  X(9, LIST_CONCAT)                                  \
  X(10, STR_EQ)                                      \
  X(11, STR_GE)                                      \
  X(12, STR_GT)                                      \
  X(13, STR_LE)                                      \
  X(14, STR_LT)                                      \
  X(15, STR_NE)                                      \
  X(16, SUBTRACT)                                    \
  X(17, REMAINDER)                                   \
  X(18, MULTIPLY)                                    \
  X(19, NEGATE)                                      \
  X(20, NOT_EQUIV)                                   \
  X(21, NONNULL_TEST)                                \
  X(22, NULL_TEST)                                   \
  X(23, NUMERIC)                                     \
  X(24, NUM_EQ)                                      \
  X(25, NUM_GE)                                      \
  X(26, NUM_GT)                                      \
  X(27, NUM_LE)                                      \
  X(28, NUM_LT)                                      \
  X(29, NUM_NE)                                      \
  X(30, ADD)                                         \
  X(31, POWER)                                       \
  X(32, RANDOM)                                      \
  X(33, REV_ASSIGN)                                  \
  X(34, REFRESH)                                     \
  X(35, REV_EXCHANGE)                                \
  X(36, SECTION)                                     \
  X(37, SIZE)                                        \
  X(38, SUBSCRIPT)                                   \
  X(39, EXCHANGE)                                    \
  X(40, TAB_MATCH)                                   \
  X(41, TO_BY)                                       \
  X(42, UNION)                                       \
  X(43, DEREF)                                       \
  X(44, SCAN_BEGIN)                                  \
  X(45, CASE_VALUE)                                  \
  X(46, SET_FAILURE, Operand::Rel)                   \
  X(47, CO_ACTIVATE)                                 \
  X(48, CO_FAIL)                                     \
  X(49, CO_RETURN)                                   \
  X(50, CO_CREATE, Operand::Rel)                     \
  X(51, PUSH_CSET_REL, Operand::Rel)                 \
  X(52, DUP_SLOT)                                    \
  X(53, FAIL)                                        \
  X(54, EXPR_RETURN)                                 \
  X(55, SCAN_END)                                    \
  X(56, EXPR_SUSPEND)                                \
  X(57, FIELD, Operand::Int)                         \
  X(58, JUMP_REL, Operand::Rel)                      \
  X(59, ONCE, Operand::Rel)                          \
  X(60, PUSH_INT, Operand::Int)                      \
  X(61, CALL, Operand::Count)                        \
  X(62, KEYWORD, Operand::Int)                       \
  X(63, LIMIT)                                       \
  X(65, MAKE_LIST, Operand::Count)                   \
  X(66, LIMIT_SUSPEND)                               \
  X(67, EXPR_BEGIN_REL, Operand::Rel)                \
  X(68, PROC_FAIL)                                   \
  X(69, PUSH_NULL)                                   \
  X(70, DROP)                                        \
  X(71, PROC_RETURN)                                 \
  X(72, PROC_SUSPEND)                                \
  X(73, PUSH_ONE)                                    \
  X(74, PUSH_MINUS_ONE)                              \
  X(75, PUSH_REAL_REL, Operand::Rel)                 \
  X(76, DUP)                                         \
  X(77, PUSH_STR_REL, Operand::Int, Operand::Stroff) \
  X(78, EXPR_END)                                    \
  X(81, ARG_VAR, Operand::Int)                       \
  X(82, STATIC_VAR_N, Operand::Index)                \
  X(83, LOCAL_VAR, Operand::Int)                     \
  X(84, GLOBAL_VAR_N, Operand::Index)                \
  X(85, EXPR_BEGIN_NOFAIL)                           \
  X(86, QUIT)                                        \
  X(89, PUSH_CSET, Operand::Abs)                     \
  X(91, PUSH_REAL, Operand::Abs)                     \
  X(92, PUSH_STR, Operand::Int, Operand::Abs)        \
  X(93, GLOBAL_VAR, Operand::Abs)                    \
  X(94, STATIC_VAR, Operand::Abs)                    \
  X(95, JUMP, Operand::Abs)                          \
  X(96, EXPR_BEGIN, Operand::Abs)

enum Opcode : uint16_t {
#define WRUN_OP_ENUM(n, name, ...) OP_##name = n,
  WRUN_OPCODES(WRUN_OP_ENUM)
#undef WRUN_OP_ENUM
};

constexpr int MAX_OPCODE = 96;
constexpr int MAX_OPERANDS = 2;

struct OpcodeInfo {
  const char* name;  // nullptr: not an accepted opcode
  uint8_t operand_count;
  Operand operands[MAX_OPERANDS];
};

// Indexed by opcode 0..MAX_OPCODE.
extern const std::array<OpcodeInfo, MAX_OPCODE + 1> opcode_info;

// Number of bytes an instruction occupies (2 + 4 per operand); 0 if not accepted.
inline int instruction_length(int op) {
  if (op < 0 || op > MAX_OPCODE || !opcode_info[op].name) return 0;
  return 2 + 4 * opcode_info[op].operand_count;
}

// ---- What each interpreter instruction does to its procedure's stack ------
// For the load-time verifier: the Descriptors an instruction takes from and
// leaves on the current expression frame, the frame it opens or leaves, and
// where control goes after it. Operator opcodes (1..43) follow from their
// call table (interp/operator_calls.h): each takes its result slot and the
// operands a program writes and leaves one value.
enum class FrameUse : uint8_t {
  None,
  Open,        // a new expression frame; a rel operand is its failure target
  OpenLimit,   // the top becomes the limit counter, a frame opens above it
  OpenScan,    // the top becomes the marker of a scanning environment
  CloseScan,   // the marker and exactly one value above it become one value
  Close,       // leaves the innermost expression frame, discarding its values
  Leave,       // leaves the innermost expression frame with its top value
  LeaveLimit,  // leaves a limit frame, its top value replacing the counter
  SetFailure,  // the innermost expression frame gets the rel target
  ReadBelow,   // copies the Descriptor just below the innermost frame
};
enum class Flow : uint8_t {
  Next,        // the next instruction
  Jump,        // the rel target only
  Both,        // the next instruction and the rel target
  CoexprBody,  // the next instruction; the rel target begins a co-expression
  Stop,        // neither
};
constexpr int8_t POPS_COUNT = -1;  // the count operand plus one
struct StackEffect {
  int8_t pops = 0;
  int8_t pushes = 0;
  FrameUse frame = FrameUse::None;
  Flow flow = Flow::Next;
  bool in_file = true;          // false: a form only the interpreter's rewriting makes
  bool procedure_only = false;  // leaves or suspends the procedure: not in a co-expression body
};

constexpr StackEffect stack_effect_of(int op) {
  using F = FrameUse;
  switch (op) {
    case OP_SCAN_BEGIN: return {1, 0, F::OpenScan};
    case OP_CASE_VALUE: return {0, 2, F::ReadBelow};
    case OP_SET_FAILURE: return {0, 0, F::SetFailure};
    case OP_CO_ACTIVATE: return {2, 1};
    case OP_CO_FAIL: return {0, 0};
    case OP_CO_RETURN: return {1, 1};
    case OP_CO_CREATE: return {0, 1, F::None, Flow::CoexprBody};
    case OP_PUSH_CSET_REL: return {0, 1};
    case OP_DUP_SLOT: return {1, 3};
    case OP_FAIL: return {0, 0, F::None, Flow::Stop};
    case OP_EXPR_RETURN: return {1, 0, F::Leave};
    case OP_SCAN_END: return {0, 0, F::CloseScan};
    case OP_EXPR_SUSPEND: return {1, 0, F::Leave};
    case OP_FIELD: return {2, 1};
    case OP_JUMP_REL: return {0, 0, F::None, Flow::Jump};
    case OP_ONCE: return {0, 0, F::None, Flow::Both};
    case OP_PUSH_INT: return {0, 1};
    case OP_CALL: return {POPS_COUNT, 1};
    case OP_KEYWORD: return {0, 1};
    case OP_LIMIT: return {1, 1, F::OpenLimit};
    case OP_MAKE_LIST: return {POPS_COUNT, 1};
    case OP_LIMIT_SUSPEND: return {1, 0, F::LeaveLimit};
    case OP_EXPR_BEGIN_REL: return {0, 0, F::Open};
    case OP_PROC_FAIL: return {0, 0, F::None, Flow::Stop, true, true};
    case OP_PUSH_NULL: return {0, 1};
    case OP_DROP: return {1, 0};
    case OP_PROC_RETURN: return {1, 0, F::None, Flow::Stop, true, true};
    case OP_PROC_SUSPEND: return {1, 1, F::None, Flow::Next, true, true};
    case OP_PUSH_ONE: return {0, 1};
    case OP_PUSH_MINUS_ONE: return {0, 1};
    case OP_PUSH_REAL_REL: return {0, 1};
    case OP_DUP: return {1, 2};
    case OP_PUSH_STR_REL: return {0, 1};
    case OP_EXPR_END: return {0, 0, F::Close};
    case OP_ARG_VAR: return {0, 1};
    case OP_STATIC_VAR_N: return {0, 1};
    case OP_LOCAL_VAR: return {0, 1};
    case OP_GLOBAL_VAR_N: return {0, 1};
    case OP_EXPR_BEGIN_NOFAIL: return {0, 0, F::Open};
    case OP_QUIT: return {0, 0, F::None, Flow::Stop};
    case OP_PUSH_CSET: return {0, 1, F::None, Flow::Next, false};
    case OP_PUSH_REAL: return {0, 1, F::None, Flow::Next, false};
    case OP_PUSH_STR: return {0, 1, F::None, Flow::Next, false};
    case OP_GLOBAL_VAR: return {0, 1, F::None, Flow::Next, false};
    case OP_STATIC_VAR: return {0, 1, F::None, Flow::Next, false};
    case OP_JUMP: return {0, 0, F::None, Flow::Jump, false};
    case OP_EXPR_BEGIN: return {0, 0, F::Open, Flow::Next, false};
    default: return {-2};  // an operator opcode, or not an instruction
  }
}

// The same, as a table indexed by opcode 0..MAX_OPCODE.
inline constexpr std::array<StackEffect, MAX_OPCODE + 1> stack_effects = [] {
  std::array<StackEffect, MAX_OPCODE + 1> t{};
  for (int op = 0; op <= MAX_OPCODE; ++op) t[op] = stack_effect_of(op);
  return t;
}();
