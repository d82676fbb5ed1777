// Every native routine a ProcBlock can name: the built-in functions, the
// operators, and the interpreter-run routines reached through a block's
// entry. ProcBlock.entry holds an index into native_routines; a routine is
// called through call_fixed / call_counted by that index.
#pragma once
#include <array>
#include <cstdint>

#include "interp/opcodes.h"
#include "interp/registers.h"
#include "values/descriptor.h"

using FixedRoutine = RoutineCode (*)(Descriptor* args);
using CountedRoutine = RoutineCode (*)(int16_t nargs, Descriptor* args);

// Built-in functions in the wcode numbering: X(number, name, param_count, form).
// form FIXED: RoutineCode bi_name(Descriptor* args);
// form COUNTED (param_count -1): RoutineCode bi_name(int16_t nargs, Descriptor* args).
#define WRUN_BUILTINS(X)      \
  X(1, abs, 1, FIXED)         \
  X(2, any, 4, FIXED)         \
  X(3, bal, 6, FIXED)         \
  X(4, center, 3, FIXED)      \
  X(5, char, 1, FIXED)        \
  X(6, close, 1, FIXED)       \
  X(7, collect, 0, FIXED)     \
  X(8, copy, 1, FIXED)        \
  X(9, cset, 1, FIXED)        \
  X(10, delete, 2, FIXED)     \
  X(11, detab, -1, COUNTED)   \
  X(12, display, 2, FIXED)    \
  X(13, entab, -1, COUNTED)   \
  X(14, errorclear, 0, FIXED) \
  X(15, exit, 1, FIXED)       \
  X(16, find, 4, FIXED)       \
  X(17, get, 1, FIXED)        \
  X(18, getenv, 1, FIXED)     \
  X(19, iand, 2, FIXED)       \
  X(20, icom, 1, FIXED)       \
  X(21, image, 1, FIXED)      \
  X(22, insert, 3, FIXED)     \
  X(23, integer, 1, FIXED)    \
  X(24, ior, 2, FIXED)        \
  X(25, ishift, 2, FIXED)     \
  X(26, ixor, 2, FIXED)       \
  X(27, left, 3, FIXED)       \
  X(28, list, 2, FIXED)       \
  X(29, many, 4, FIXED)       \
  X(30, map, 3, FIXED)        \
  X(31, match, 4, FIXED)      \
  X(32, member, 2, FIXED)     \
  X(33, move, 1, FIXED)       \
  X(34, numeric, 1, FIXED)    \
  X(35, open, 2, FIXED)       \
  X(36, ord, 1, FIXED)        \
  X(37, pop, 1, FIXED)        \
  X(38, pos, 1, FIXED)        \
  X(39, proc, 2, FIXED)       \
  X(40, pull, 1, FIXED)       \
  X(41, push, 2, FIXED)       \
  X(42, put, 2, FIXED)        \
  X(43, read, 1, FIXED)       \
  X(44, reads, 2, FIXED)      \
  X(45, real, 1, FIXED)       \
  X(46, remove, 1, FIXED)     \
  X(47, rename, 2, FIXED)     \
  X(48, repl, 2, FIXED)       \
  X(49, reverse, 1, FIXED)    \
  X(50, right, 3, FIXED)      \
  X(51, runerr, -1, COUNTED)  \
  X(52, seek, 2, FIXED)       \
  X(53, seq, 2, FIXED)        \
  X(54, set, 1, FIXED)        \
  X(55, sort, 2, FIXED)       \
  X(56, stop, -1, COUNTED)    \
  X(57, string, 1, FIXED)     \
  X(58, system, 1, FIXED)     \
  X(59, tab, 1, FIXED)        \
  X(60, table, 1, FIXED)      \
  X(61, trim, 2, FIXED)       \
  X(62, type, 1, FIXED)       \
  X(63, upto, 4, FIXED)       \
  X(64, where, 1, FIXED)      \
  X(65, write, -1, COUNTED)   \
  X(66, writes, -1, COUNTED)

// The ten built-ins of the extension build only.
#define WRUN_EXTENSION_BUILTINS(X) \
  X(67, getch, 0, FIXED)           \
  X(68, getche, 0, FIXED)          \
  X(69, kbhit, 0, FIXED)           \
  X(70, Int86, 1, FIXED)           \
  X(71, Peek, 2, FIXED)            \
  X(72, Poke, 2, FIXED)            \
  X(73, GetSpace, 1, FIXED)        \
  X(74, FreeSpace, 1, FIXED)       \
  X(75, InPort, 1, FIXED)          \
  X(76, OutPort, 2, FIXED)

#define WRUN_COUNT_ONE(...) +1
constexpr int BUILTINS_PLAIN = 0 WRUN_BUILTINS(WRUN_COUNT_ONE);
constexpr int BUILTINS_ALL = BUILTINS_PLAIN WRUN_EXTENSION_BUILTINS(WRUN_COUNT_ONE);

// The numbers of the lists run 1, 2, 3, ... without a gap.
namespace routine_list_checks {
#define WRUN_NUMBER_OF(n, ...) n,
constexpr int builtin_numbers[] = {0, WRUN_BUILTINS(WRUN_NUMBER_OF) WRUN_EXTENSION_BUILTINS(WRUN_NUMBER_OF)};
#undef WRUN_NUMBER_OF
constexpr bool numbered_in_order() {
  for (int i = 0; i < BUILTINS_ALL + 1; ++i)
    if (builtin_numbers[i] != i) return false;
  return true;
}
static_assert(numbered_in_order());
}  // namespace routine_list_checks

// Operators, in opcode order: X(MNEMONIC of interp/opcodes.h, routine,
// block name, param_count, static_count). Every operator routine has the
// fixed form. param_count counts the extra work slot; a negative
// static_count is minus the number of operands a program writes.
#define WRUN_OPERATORS(X)                        \
  X(ASSIGN, op_assign, ":=", 2, 0)               \
  X(ELEMENTS, op_elements, "!", 2, -1)           \
  X(CONCAT, op_concat, "||", 2, 0)               \
  X(COMPLEMENT, op_complement, "~", 1, 0)        \
  X(DIFFERENCE, op_difference, "--", 2, 0)       \
  X(DIVIDE, op_divide, "/", 2, 0)                \
  X(EQUIV, op_equiv, "===", 2, 0)                \
  X(INTERSECT, op_intersect, "**", 2, 0)         \
  X(LIST_CONCAT, op_list_concat, "|||", 2, 0)    \
  X(STR_EQ, op_str_eq, "==", 2, 0)               \
  X(STR_GE, op_str_ge, ">>=", 2, 0)              \
  X(STR_GT, op_str_gt, ">>", 2, 0)               \
  X(STR_LE, op_str_le, "<<=", 2, 0)              \
  X(STR_LT, op_str_lt, "<<", 2, 0)               \
  X(STR_NE, op_str_ne, "~==", 2, 0)              \
  X(SUBTRACT, op_subtract, "-", 2, 0)            \
  X(REMAINDER, op_remainder, "%", 2, 0)          \
  X(MULTIPLY, op_multiply, "*", 2, 0)            \
  X(NEGATE, op_negate, "-", 1, 0)                \
  X(NOT_EQUIV, op_not_equiv, "~===", 2, 0)       \
  X(NONNULL_TEST, op_nonnull_test, "\\", 1, 0)   \
  X(NULL_TEST, op_null_test, "/", 1, 0)          \
  X(NUMERIC, op_numeric, "+", 1, 0)              \
  X(NUM_EQ, op_num_eq, "=", 2, 0)                \
  X(NUM_GE, op_num_ge, ">=", 2, 0)               \
  X(NUM_GT, op_num_gt, ">", 2, 0)                \
  X(NUM_LE, op_num_le, "<=", 2, 0)               \
  X(NUM_LT, op_num_lt, "<", 2, 0)                \
  X(NUM_NE, op_num_ne, "~=", 2, 0)               \
  X(ADD, op_add, "+", 2, 0)                      \
  X(POWER, op_power, "^", 2, 0)                  \
  X(RANDOM, op_random, "?", 2, -1)               \
  X(REV_ASSIGN, op_rev_assign, "<-", 2, 0)       \
  X(REFRESH, op_refresh, "^", 1, 0)              \
  X(REV_EXCHANGE, op_rev_exchange, "<->", 3, -2) \
  X(SECTION, op_section, ":", 4, -3)             \
  X(SIZE, op_size, "*", 1, 0)                    \
  X(SUBSCRIPT, op_subscript, "[]", 3, -2)        \
  X(EXCHANGE, op_exchange, ":=:", 3, -2)         \
  X(TAB_MATCH, op_tab_match, "=", 1, 0)          \
  X(TO_BY, op_to_by, "toby", 3, 0)               \
  X(UNION, op_union, "++", 2, 0)                 \
  X(DEREF, op_deref, ".", 1, 0)

constexpr int OPERATOR_COUNT = 0 WRUN_OPERATORS(WRUN_COUNT_ONE);  // opcodes 1..43
#undef WRUN_COUNT_ONE

// ---- Declarations -----------------------------------------------------------
#define WRUN_DECLARE_FIXED(name) RoutineCode bi_##name(Descriptor* args);
#define WRUN_DECLARE_COUNTED(name) RoutineCode bi_##name(int16_t nargs, Descriptor* args);
#define WRUN_DECLARE_BUILTIN(n, name, params, form) WRUN_DECLARE_##form(name)
WRUN_BUILTINS(WRUN_DECLARE_BUILTIN)
WRUN_EXTENSION_BUILTINS(WRUN_DECLARE_BUILTIN)
#undef WRUN_DECLARE_BUILTIN

#define WRUN_DECLARE_OPERATOR(mnemonic, routine, symbol, params, statics) RoutineCode routine(Descriptor* args);
WRUN_OPERATORS(WRUN_DECLARE_OPERATOR)
#undef WRUN_DECLARE_OPERATOR

// Interpreter-run routines reached through a ProcBlock's entry (record
// constructors) or called by start-up (the list of program arguments).
RoutineCode construct_record(int16_t nargs, Descriptor* args);
RoutineCode construct_list(int16_t nargs, Descriptor* args);

// ---- The native routine table -------------------------------------------------
// Index layout: 0 none; built-in n at n; operator of opcode k at
// ROUTINE_OPERATOR_BASE + k; then the interpreter-run routines.
constexpr word_t ROUTINE_NONE = 0;
constexpr word_t ROUTINE_OPERATOR_BASE = BUILTINS_ALL;
constexpr word_t ROUTINE_CONSTRUCT_RECORD = ROUTINE_OPERATOR_BASE + OPERATOR_COUNT + 1;
constexpr word_t ROUTINE_CONSTRUCT_LIST = ROUTINE_CONSTRUCT_RECORD + 1;
constexpr word_t NATIVE_ROUTINE_COUNT = ROUTINE_CONSTRUCT_LIST + 1;

struct NativeRoutine {
  const char* name;        // for diagnostics
  FixedRoutine fixed;      // set for the fixed form
  CountedRoutine counted;  // set for the counted form
};
extern const std::array<NativeRoutine, NATIVE_ROUTINE_COUNT> native_routines;

// A bad index, or a routine of the other form: system error.
[[noreturn]] void bad_routine_call(word_t entry);

// Calls the routine of a ProcBlock's entry in either form.
inline RoutineCode call_fixed(word_t entry, Descriptor* args) {
  if (static_cast<uint32_t>(entry) >= static_cast<uint32_t>(NATIVE_ROUTINE_COUNT) || !native_routines[entry].fixed)
    bad_routine_call(entry);
  return native_routines[entry].fixed(args);
}
inline RoutineCode call_counted(word_t entry, int16_t nargs, Descriptor* args) {
  if (static_cast<uint32_t>(entry) >= static_cast<uint32_t>(NATIVE_ROUTINE_COUNT) || !native_routines[entry].counted)
    bad_routine_call(entry);
  return native_routines[entry].counted(nargs, args);
}

// ---- Procedure Blocks of built-ins and operators (static data) --------------------
// Built in by init_procedure_blocks() (start-up) before any is read.
void init_procedure_blocks();

// Built-in number n (1..builtin_count), or nullptr (also for n = 0 and for
// the empty entry after the last). builtin_blocks has builtin_count + 1
// entries, the last one empty.
ProcBlock* builtin_block(int n);
addr_t builtin_block_addr(int n);

// Operator Blocks by opcode 0..44: 0 null, 1..43 the operators, 44 the "?"
// Block of the scanning construct.
constexpr int OP_BLOCK_COUNT = 45;
extern addr_t op_blocks[OP_BLOCK_COUNT];
inline ProcBlock* op_block(int opcode) {
  return opcode >= 0 && opcode < OP_BLOCK_COUNT && op_blocks[opcode] ? at<ProcBlock>(op_blocks[opcode]) : nullptr;
}

// Names for string invocation: functions first, then operators (an operator
// symbol once per arity; the to-by generator as "..."), ended by {nullptr, 0}.
struct BuiltinName {
  const char* name;
  addr_t block;  // its ProcBlock in static data
};
constexpr int BUILTIN_NAMES_MAX = BUILTINS_ALL + OPERATOR_COUNT;
extern BuiltinName builtin_names[BUILTIN_NAMES_MAX + 1];
extern int builtin_name_count;  // pairs before the ending one: 119, or 109 in the plain build

// Number of built-in functions of this build: 76 with the extensions, 66 without.
extern const int builtin_count;
extern const bool extension_build;
