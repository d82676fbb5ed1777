// The code generator: each procedure's syntax tree to instructions, by the
// templates of the translation (see docs/wrenc.md).
#pragma once
#include "wrenc/ast.h"
#include "wrenc/code.h"
#include "wrenc/diagnostics.h"
#include "wrenc/program.h"

namespace wrenc {

// Translates every procedure; false if an error was reported.
bool generate(const SyntaxTree& tree, const ProgramNames& names, Diagnostics& diag, ProgramCode& out);

}  // namespace wrenc
