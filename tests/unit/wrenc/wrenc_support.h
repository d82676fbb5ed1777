// Helpers for the translator's unit tests: run the stages on a source text
// and show their results as short text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "wcode/wcode.h"
#include "wrenc/ast.h"
#include "wrenc/code.h"
#include "wrenc/program.h"
#include "wrenc/translator.h"

namespace wrenc_test {

// Tokens as text separated by blanks; an inserted semicolon shows as ";".
std::string token_text(std::string_view source);

struct Translation {
  bool ok = false;
  wcode::Module module;
  std::vector<std::string> messages;  // "file:line: error: ..."
};
Translation translate(const std::vector<wrenc::Source>& sources, bool trace = false);
Translation translate(std::string_view source);  // as file "t.wrn"

// Code of a program's procedures before layout.
struct Generated {
  wrenc::SyntaxTree tree;
  wrenc::ProgramNames names;
  wrenc::ProgramCode code;
  std::vector<std::string> messages;
  bool ok = false;
  // Instructions of the named procedure, "; "-separated, labels renumbered
  // in order of appearance ("L1:"), line marks as "[n]" when asked for.
  std::string listing(const std::string& procedure, bool marks = false) const;
  // The same for the instructions of its first statement only (without the
  // statement's own frame).
  std::string statement(const std::string& procedure = "main") const;
};
Generated generate(std::string_view source);

// Every instruction of the code part as "offset MNEMONIC operands" lines,
// Blocks shown by their words ("block offset: w0 w1 ..."), from the
// procedure and record Blocks that the globals name.
std::string code_listing(const wcode::Module& m);

// Checks what every translated file must satisfy: each procedure's code
// decodes instruction by instruction; rel operands reach an instruction of
// the same procedure (or a constant Block of the right type); indices are
// within their tables; the line and file tables ascend. "" if all hold.
std::string check_module(const wcode::Module& m);

}  // namespace wrenc_test
