// Tokens of Wren source text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "wrenc/diagnostics.h"

namespace wrenc {

// clang-format off
// Reserved words: X(Kind, "text").
#define WRENC_RESERVED(X)                                                        \
  X(Break, "break") X(By, "by") X(Case, "case") X(Create, "create")             \
  X(Default, "default") X(Do, "do") X(Else, "else") X(End, "end")               \
  X(Every, "every") X(Fail, "fail") X(Global, "global") X(If, "if")             \
  X(Initial, "initial") X(Local, "local") X(Next, "next") X(Not, "not")         \
  X(Of, "of") X(Procedure, "procedure") X(Record, "record") X(Repeat, "repeat") \
  X(Return, "return") X(Static, "static") X(Suspend, "suspend") X(Then, "then") \
  X(To, "to") X(Until, "until") X(While, "while")

// Symbols other than the augmented assignments: X(Kind, "text").
#define WRENC_SYMBOLS(X)                                                             \
  X(Swap, ":=:") X(Assign, ":=") X(RevSwap, "<->") X(RevAssign, "<-")               \
  X(StrLe, "<<=") X(StrLt, "<<") X(NumLe, "<=") X(NumLt, "<") X(StrGe, ">>=")       \
  X(StrGt, ">>") X(NumGe, ">=") X(NumGt, ">") X(Equiv, "===") X(StrEq, "==")        \
  X(NumEq, "=") X(NotEquiv, "~===") X(StrNe, "~==") X(NumNe, "~=") X(Tilde, "~")    \
  X(ListConcat, "|||") X(Concat, "||") X(Bar, "|") X(Union, "++")                   \
  X(PlusColon, "+:") X(Plus, "+") X(Diff, "--") X(MinusColon, "-:") X(Minus, "-")   \
  X(Inter, "**") X(Star, "*") X(Slash, "/") X(Backslash, "\\") X(Percent, "%")      \
  X(Caret, "^") X(Bang, "!") X(Query, "?") X(At, "@") X(Amp, "&") X(Dot, ".")       \
  X(Comma, ",") X(Semi, ";") X(Colon, ":") X(LParen, "(") X(RParen, ")")            \
  X(LBrack, "[") X(RBrack, "]") X(LBrace, "{") X(RBrace, "}")

// clang-format on
enum class T : uint8_t {
  EndOfFile,
  Ident,
  Int,
  Real,
  String,
  Cset,
  Keyword,
  AugAssign,  // op:= ; Token::aug names the operator
#define WRENC_KIND(k, s) k,
  WRENC_RESERVED(WRENC_KIND) WRENC_SYMBOLS(WRENC_KIND)
#undef WRENC_KIND
};

struct Token {
  T kind = T::EndOfFile;
  T aug = T::EndOfFile;    // AugAssign: the operator before ":="
  bool two_to_31 = false;  // Int/Real from the digit string 2147483648 (foldable by unary minus)
  bool inserted = false;   // a semicolon made by the line-end rule
  int line = 0;
  int column = 0;
  int32_t int_value = 0;  // Int; keyword number for Keyword
  std::string text;       // identifier or keyword name, literal bytes, symbol text
  double real_value = 0;  // Real
  Pos pos() const { return {line, column}; }
};

// Text of a fixed token kind ("end", ":=", ...); "" for kinds with no fixed text.
std::string_view kind_text(T kind);
// How a token reads in a message: "end of file", "end of line", `"x"`.
std::string describe(const Token& t);

// Tokens that may end an expression, and tokens that may begin one (or an
// item written one per line): the line-end semicolon rule uses both.
bool is_ender(T kind);
bool is_beginner(T kind);
// Beginners of an expression proper (without default/initial/local/static).
bool begins_expression(T kind);
// Tokens that, where an operand is expected, stand for one prefix operator
// per character.
bool is_prefix(T kind);

}  // namespace wrenc
