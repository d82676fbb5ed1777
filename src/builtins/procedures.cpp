// The procedure Blocks of the built-in functions and operators, the names
// string invocation finds them by, and the native routine table their
// entries index.
#include <cstdio>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {
// Exactly one of the two function pointers is set, according to whether the routine takes an
// argument count. The form column of the built-in list is pasted onto entry_ to choose between
// these two.
constexpr NativeRoutine entry_FIXED(const char* name, FixedRoutine f) { return {name, f, nullptr}; }
constexpr NativeRoutine entry_COUNTED(const char* name, CountedRoutine f) { return {name, nullptr, f}; }

// Built-ins sit at their own number and operators at ROUTINE_OPERATOR_BASE plus their opcode, the
// same sums init_procedure_blocks stores as Block entries. Indexes nobody fills keep null
// pointers.
constexpr std::array<NativeRoutine, NATIVE_ROUTINE_COUNT> make_native_routines() {
  std::array<NativeRoutine, NATIVE_ROUTINE_COUNT> t{};
#define WRUN_ROUTINE_BUILTIN(n, name, params, form) t[n] = entry_##form(#name, bi_##name);
  WRUN_BUILTINS(WRUN_ROUTINE_BUILTIN)
  WRUN_EXTENSION_BUILTINS(WRUN_ROUTINE_BUILTIN)
#undef WRUN_ROUTINE_BUILTIN
#define WRUN_ROUTINE_OPERATOR(mnemonic, routine, symbol, params, statics) \
  t[ROUTINE_OPERATOR_BASE + OP_##mnemonic] = entry_FIXED(symbol, routine);
  WRUN_OPERATORS(WRUN_ROUTINE_OPERATOR)
#undef WRUN_ROUTINE_OPERATOR
  t[ROUTINE_CONSTRUCT_RECORD] = entry_COUNTED("mkrec", construct_record);
  t[ROUTINE_CONSTRUCT_LIST] = entry_COUNTED("[...]", construct_list);
  return t;
}

struct BlockSpec {
  const char* name;
  word_t param_count;
  word_t static_count;
};

// The empty row 0 lets a built-in's number index its row directly. Rows land by position and n is
// ignored here, so the list must run upwards from 1 without gaps.
constexpr BlockSpec builtin_specs[BUILTINS_ALL + 1] = {
    {nullptr, 0, 0},
#define WRUN_BUILTIN_SPEC(n, name, params, form) {#name, params, 0},
    WRUN_BUILTINS(WRUN_BUILTIN_SPEC) WRUN_EXTENSION_BUILTINS(WRUN_BUILTIN_SPEC)
#undef WRUN_BUILTIN_SPEC
};

constexpr BlockSpec operator_specs[OPERATOR_COUNT + 1] = {{nullptr, 0, 0},
#define WRUN_OPERATOR_SPEC(mnemonic, routine, symbol, params, statics) {symbol, params, statics},
                                                          WRUN_OPERATORS(WRUN_OPERATOR_SPEC)
#undef WRUN_OPERATOR_SPEC
};

// The operator list must follow the opcode numbers exactly.
constexpr bool operators_in_opcode_order() {
  // Each operator in the list expands to one comparison, so a swapped or skipped opcode makes the
  // function false and stops the build. The final test also catches a list that is too short or
  // too long.
  int i = 1;
#define WRUN_OPERATOR_ORDER(mnemonic, routine, symbol, params, statics) \
  if (OP_##mnemonic != i++) return false;
  WRUN_OPERATORS(WRUN_OPERATOR_ORDER)
#undef WRUN_OPERATOR_ORDER
  return i == OPERATOR_COUNT + 1;
}
static_assert(operators_in_opcode_order());

// Built-in numbers 1..76 then the empty entry; only 1..builtin_count are filled.
addr_t builtin_blocks[BUILTINS_ALL + 2];

// Native procedures all get a Block of the fixed size without statics storage of their own here:
// static_count is recorded, but first_static stays 0.
addr_t make_block(const char* name, word_t entry, word_t param_count, word_t static_count) {
  addr_t a = static_data_alloc(PROC_BLOCK_FIXED);
  ProcBlock* b = at<ProcBlock>(a);
  b->type = TypeProc;
  b->size = PROC_BLOCK_FIXED;
  b->entry = entry;
  b->param_count = param_count;
  b->local_count = -1;
  b->static_count = static_count;
  b->first_static = 0;
  b->name = static_string(name);
  return a;
}
}  // namespace

const std::array<NativeRoutine, NATIVE_ROUTINE_COUNT> native_routines = make_native_routines();

addr_t op_blocks[OP_BLOCK_COUNT];
BuiltinName builtin_names[BUILTIN_NAMES_MAX + 1];
int builtin_name_count = 0;

void bad_routine_call(word_t entry) {
  char msg[80];
  std::snprintf(msg, sizeof msg, "bad native routine call: %ld", static_cast<long>(entry));
  system_error(msg);
}

void init_procedure_blocks() {
  // Operator 1's address doubles as the mark that the Blocks exist, so a second call changes
  // nothing.
  if (op_blocks[1]) return;  // static data is made once
  int k = 0;
  // Stops at builtin_count, not at the table's end, so built-ins above it get neither a Block nor
  // a name.
  for (int n = 1; n <= builtin_count; ++n) {
    const BlockSpec& s = builtin_specs[n];
    builtin_blocks[n] = make_block(s.name, n, s.param_count, s.static_count);
    builtin_names[k++] = {s.name, builtin_blocks[n]};
  }
  for (int op = 1; op <= OPERATOR_COUNT; ++op) {
    const BlockSpec& s = operator_specs[op];
    op_blocks[op] = make_block(s.name, ROUTINE_OPERATOR_BASE + op, s.param_count, s.static_count);
    // String invocation knows the to-by generator as "...".
    builtin_names[k++] = {op == OP_TO_BY ? "..." : s.name, op_blocks[op]};
  }
  // The empty entry closes the list but is not counted. The scanning Block is made after this
  // point and so cannot be found by name.
  builtin_names[k] = {nullptr, 0};
  builtin_name_count = k;
  // The scanning construct's Block, named in error reports only.
  op_blocks[OP_SCAN_BEGIN] = make_block("?", ROUTINE_NONE, 2, 0);
}

// Gives 0 for any number outside 1 to builtin_count, so callers can pass a number unchecked and
// test the result.
addr_t builtin_block_addr(int n) { return n >= 1 && n <= builtin_count ? builtin_blocks[n] : 0; }

ProcBlock* builtin_block(int n) {
  addr_t a = builtin_block_addr(n);
  // Address 0 must be turned into a null pointer here, before at<> treats it as a place in memory.
  return a ? at<ProcBlock>(a) : nullptr;
}
