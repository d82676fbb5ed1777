// The parser: tokens of one source file to declarations in the syntax tree.
#pragma once
#include <vector>

#include "wrenc/ast.h"
#include "wrenc/diagnostics.h"
#include "wrenc/token.h"

namespace wrenc {

// Parses the tokens of tree.files[file], appending its declarations to the
// tree. After a syntax error it reports it, skips to the next declaration
// and goes on. Returns false if there was a syntax error.
bool parse(const std::vector<Token>& tokens, int file, SyntaxTree& tree, Diagnostics& diag);

// Deepest nesting of expressions the translator accepts.
constexpr int MAX_NESTING = 400;
constexpr int MAX_HEIGHT = 3000;
// Most arguments of a call, elements of a list, or expressions of a mutual evaluation.
constexpr int MAX_ARGUMENTS = 32767;

}  // namespace wrenc
