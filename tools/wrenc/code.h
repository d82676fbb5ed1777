// The translated form of one procedure: its instructions with symbolic
// operands (labels, built-ins, literals, constants) that the layout
// completes, and the constants and extra locals it needs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "interp/opcodes.h"
#include "wcode/wcode.h"
#include "wrenc/ast.h"

namespace wrenc {

// What the last operand of an instruction stands for.
enum class Fix : uint8_t {
  None,      // the value itself
  Label,     // a label of the procedure (rel operand)
  Constant,  // a constant Block of the procedure (rel operand)
  Builtin,   // the global of built-in number n
  Literal,   // the string offset of literal number n
};

struct Ins {
  Opcode op;
  Fix fix = Fix::None;
  int32_t operand[2] = {0, 0};
  int line = 0;  // line mark; 0: not marked
};

struct Constant {
  bool is_cset;
  wcode::CsetBits bits{};  // cset members
  int size = 0;            // cset member count
  double real = 0;
};

struct ProcCode {
  std::vector<Ins> code;
  std::vector<int> label_at;  // instruction index at which each label is bound
  std::vector<Constant> constants;
  std::vector<Name> undeclared;  // locals taken from undeclared names, after the declared ones
};

}  // namespace wrenc

namespace wrenc {

// Every procedure's code, indexed like the tree's procedures, and what the
// program refers to across procedures.
struct ProgramCode {
  std::vector<ProcCode> procedures;
  std::vector<std::string> literals;  // string literal bytes, by literal number
  std::vector<bool> builtins_used;    // by built-in number
};

}  // namespace wrenc
