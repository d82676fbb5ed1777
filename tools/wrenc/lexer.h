// The lexer: bytes of one source file to tokens, with the semicolons that
// the line-end rule inserts. Errors are reported and lexing goes on with a
// stand-in token, so that one file can show several errors.
#pragma once
#include <string_view>
#include <vector>

#include "wrenc/diagnostics.h"
#include "wrenc/token.h"

namespace wrenc {

// Tokens of the source, ending with one EndOfFile token.
std::vector<Token> lex(std::string_view source, std::string_view file, Diagnostics& diag);

}  // namespace wrenc
