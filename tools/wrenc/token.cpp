/*
 * Classifies token kinds and gives their text for messages. The fixed spellings come from the
 * macro lists that also define the enum, so a new reserved word or symbol needs no edit in
 * kind_text, but the hand-written sets below must be checked for it. The beginner tests build on
 * each other: is_beginner extends begins_expression, which extends is_prefix.
 */
#include "wrenc/token.h"

namespace wrenc {

std::string_view kind_text(T kind) {
  switch (kind) {
#define WRENC_TEXT(k, s) \
  case T::k: return s;
    WRENC_RESERVED(WRENC_TEXT)
    WRENC_SYMBOLS(WRENC_TEXT)
#undef WRENC_TEXT
    default: return "";
  }
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case T::EndOfFile: return "end of file";
    // An inserted semicolon has no character in the source, so the message names the line end
    // instead.
    case T::Semi: return t.inserted ? "end of line" : "\";\"";
    case T::String: return "string literal";
    case T::Cset: return "cset literal";
    case T::Int:
    case T::Real: return "number " + excerpt(t.text);
    case T::Keyword: return "\"&" + excerpt(t.text) + "\"";
    default: return "\"" + excerpt(t.text) + "\"";
  }
}

// Words such as return and break are included because they can stand without an operand.
bool is_ender(T k) {
  switch (k) {
    case T::Ident:
    case T::Int:
    case T::Real:
    case T::String:
    case T::Cset:
    case T::Keyword:
    case T::Break:
    case T::Fail:
    case T::Next:
    case T::Return:
    case T::RParen:
    case T::RBrack:
    case T::RBrace: return true;
    default: return false;
  }
}

// Tokens that, where an operand is expected, stand for one prefix operator
// per character.
bool is_prefix(T k) {
  // A longer symbol qualifies only if each of its characters is itself a prefix operator: "~=="
  // reads as "~", "=", "=".
  switch (k) {
    case T::Bar:
    case T::Bang:
    case T::Star:
    case T::Plus:
    case T::Minus:
    case T::Dot:
    case T::Slash:
    case T::Backslash:
    case T::NumEq:
    case T::Query:
    case T::Tilde:
    case T::At:
    case T::Caret:
    case T::Concat:
    case T::ListConcat:
    case T::Inter:
    case T::Union:
    case T::Diff:
    case T::StrEq:
    case T::Equiv:
    case T::NumNe:
    case T::StrNe:
    case T::NotEquiv: return true;
    default: return false;
  }
}

bool begins_expression(T k) {
  // Symbols that are also infix count here, so a line starting with "-" can begin a new
  // expression.
  if (is_prefix(k)) return true;
  switch (k) {
    case T::Ident:
    case T::Int:
    case T::Real:
    case T::String:
    case T::Cset:
    case T::Keyword:
    case T::Break:
    case T::Case:
    case T::Create:
    case T::Every:
    case T::Fail:
    case T::If:
    case T::Next:
    case T::Not:
    case T::Repeat:
    case T::Return:
    case T::Suspend:
    case T::Until:
    case T::While:
    case T::LParen:
    case T::LBrack:
    case T::LBrace: return true;
    default: return false;
  }
}

bool is_beginner(T k) {
  return begins_expression(k) || k == T::Default || k == T::Initial || k == T::Local || k == T::Static;
}

}  // namespace wrenc
