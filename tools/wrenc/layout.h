// The layout of the output file: procedure Blocks with their constants and
// instructions in global order, record constructors, and the tables,
// written through the wcode library's encoder.
#pragma once
#include <string>

#include "wcode/wcode.h"
#include "wrenc/ast.h"
#include "wrenc/code.h"
#include "wrenc/program.h"

namespace wrenc {

// Builds the module; false with a message if a label or operand cannot be
// encoded (a fault of the translator, not of the program).
bool lay_out(const SyntaxTree& tree, ProgramNames& names, const ProgramCode& code, bool trace, wcode::Module& out,
             std::string& error);

}  // namespace wrenc
