// The lexer: longest match, the line-end semicolon rule, numeric, string
// and cset literals.
#include <gtest/gtest.h>

#include "wrenc/diagnostics.h"
#include "wrenc/lexer.h"
#include "wrenc_support.h"

namespace {

using wrenc::T;
using wrenc::Token;
using wrenc_test::token_text;

// Runs source text through the lexer and checks how it splits, where semicolons appear and which
// values the tokens carry. Splitting is compared through token_text, which gives the tokens as one
// line separated by blanks; values and line numbers are read from the Token fields. Besides the
// source's own tokens the list holds a closing one, so a single literal gives a size of 2. An
// error fails the test here, but the tokens are still returned.
std::vector<Token> lex_ok(std::string_view src) {
  wrenc::Diagnostics diag;
  std::vector<Token> t = wrenc::lex(src, "t.wrn", diag);
  EXPECT_EQ(diag.error_count(), 0) << src;
  return t;
}

// A longer operator wins even where a shorter one would also parse: x-:=1 holds -:=, not - and :=.
// There is no &:=, so that text falls into & and :=. A point belongs to a number only with a digit
// after it, which is why 3.e5 gives three tokens, while x.y.5 ends in the number .5.
TEST(WrencLexer, LongestMatchAndAugmentedAssignment) {
  struct Case {
    const char* source;
    const char* tokens;
  } cases[] = {
      {"a<-1", "a <- 1"},
      {"a < -1", "a < - 1"},
      {"x:=-1", "x := - 1"},
      {"s[i+:n]", "s [ i +: n ]"},
      {"x+:=1", "x +:= 1"},
      {"x-:=1", "x -:= 1"},
      {"x ~===:= y", "x ~===:= y"},
      {"x =:= y", "x =:= y"},
      {"a :=: b <-> c", "a :=: b <-> c"},
      {"a<<=:=b", "a <<=:= b"},
      {"x @:= c ?:= s", "x @:= c ?:= s"},
      {"x &:= y", "x & := y"},
      {"a & b", "a & b"},
      {"|||", "|||"},
      {"3.e5", "3 . e5"},
      {"3.5e+2x", "3.5e+2x"},  // malformed, one token
      {"x.y.5", "x . y .5"},
      {"&pos&subject", "&pos &subject"},
      {"procedure Max_1 ( )", "procedure Max_1 ( )"},
      {"a # comment := b\nb", "a ; b"},
  };
  for (const Case& c : cases) EXPECT_EQ(token_text(c.source), c.tokens) << c.source;
}

// A line end becomes a semicolon when the token before it can end an expression and the token
// after it can begin one. So "* y" on a new line gets one, since * is also a prefix operator, and
// "% y" does not. Open brackets do not suppress it, as f(a followed by (b)) shows.
TEST(WrencLexer, SemicolonsAtLineEnds) {
  struct Case {
    const char* source;
    const char* tokens;
  } cases[] = {
      {"x := y\n(a, b)", "x := y ; ( a , b )"},
      {"s := \"abc\"\n     || \"def\"", "s := abc ; || def"},
      {"s := \"abc\" ||\n     \"def\"", "s := abc || def"},
      {"if x > 0\nthen y\nelse z", "if x > 0 then y else z"},
      {"local x\nlocal y\nx := 1", "local x ; local y ; x := 1"},
      {"f(a\n(b))", "f ( a ; ( b ) )"},
      {"return\nx", "return ; x"},
      {"break\n\n  # comment\n\n-1", "break ; - 1"},
      {"x\n)", "x )"},
      {"}\n{", "} ; {"},
      {"x\ndo y", "x do y"},
      {"x\ndefault", "x ; default"},
      {"x\nend", "x end"},
      {"x,\ny", "x , y"},
      {"x\r\ny", "x ; y"},
      {"x\n~=== y", "x ; ~=== y"},
      {"x\n.y", "x ; . y"},
      {"x\n* y", "x ; * y"},
      {"x\n% y", "x % y"},
      {"x\n&pos", "x ; &pos"},
      {"x\n& y", "x & y"},
  };
  for (const Case& c : cases) EXPECT_EQ(token_text(c.source), c.tokens) << c.source;
  // Inserted semicolons are told apart from written ones.
  std::vector<Token> t = lex_ok("a\nb; c");
  // Two semicolons, three names and the closing token; the indexes below rely on this count.
  ASSERT_EQ(t.size(), 6u);
  EXPECT_TRUE(t[1].inserted);
  EXPECT_FALSE(t[3].inserted);
  EXPECT_EQ(t[4].line, 2);
}

// A decimal integer above 2147483647 turns into a real, but a radix literal keeps its low 32 bits:
// 16rFFFFFFFF is -1, and 16R100000000 loses its only set bit and is 0. Digits go up to the radix,
// so 36rZZ is 35 * 36 + 35 = 1295. Reals too small for the normal range become 0 without an error,
// and so does the smallest normal double, the last row.
TEST(WrencLexer, NumericLiteralValues) {
  struct Case {
    const char* source;
    T kind;
    int32_t integer;
    double real;
  } cases[] = {
      {"0", T::Int, 0, 0},
      {"2147483647", T::Int, 2147483647, 0},
      {"2147483648", T::Real, 0, 2147483648.0},
      {"16r1F", T::Int, 31, 0},
      {"16r1f", T::Int, 31, 0},
      {"36rZZ", T::Int, 1295, 0},
      {"2r101", T::Int, 5, 0},
      {"16rFFFFFFFF", T::Int, -1, 0},
      {"16r80000000", T::Int, INT32_MIN, 0},
      {"16R100000000", T::Int, 0, 0},
      {"3.5", T::Real, 0, 3.5},
      {".5", T::Real, 0, 0.5},
      {"1e3", T::Real, 0, 1000.0},
      {"1E+3", T::Real, 0, 1000.0},
      {"25e-1", T::Real, 0, 2.5},
      {"0.1", T::Real, 0, 0.1},
      {"123456789012345678901234567890", T::Real, 0, 1.2345678901234568e29},
      {"1e-400", T::Real, 0, 0.0},
      {"1e-310", T::Real, 0, 0.0},  // below the normal range
      {"2.2250738585072014e-308", T::Real, 0, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<Token> t = lex_ok(c.source);
    ASSERT_EQ(t.size(), 2u) << c.source;
    EXPECT_EQ(t[0].kind, c.kind) << c.source;
    // Only the field that belongs to the kind is compared; the zero in the other column is filler.
    if (c.kind == T::Int)
      EXPECT_EQ(t[0].int_value, c.integer) << c.source;
    else
      EXPECT_EQ(t[0].real_value, c.real) << c.source;
  }
}

// Octal escapes take at most three digits and hexadecimal ones two, so \1234 is \123 followed by
// 4. \^ keeps the low five bits of the next character: ? is 0x3f and gives 0x1f. An unknown escape
// stands for the character itself. An underscore continues the literal only at a line end, where
// the blanks around the break are dropped.
TEST(WrencLexer, StringAndCsetLiterals) {
  struct Case {
    const char* source;
    std::string value;
  } cases[] = {
      {R"("abc")", "abc"},
      {R"("it's")", "it's"},
      {R"('"')", "\""},
      {R"("\b\d\e\f\l\n\r\t\v\'\"\\")", "\b\x7f\x1b\f\n\n\r\t\v'\"\\"},
      {R"("\101\60\0")", std::string("A0\0", 3)},
      {R"("\08")", std::string("\0"
                               "8",
                               2)},
      {R"("\377\1234")",
       "\xff\x53"
       "4"},
      {R"("\x41\x4a\x4Bc\x7e")", "AJKc~"},
      {R"("\^a\^A\^[\^?")", "\x01\x01\x1b\x1f"},
      {R"("\q\ ")", "q "},
      {"\"abc_\n    def\"", "abcdef"},
      {"\"abc_  \t\r\n\t  def\"", "abcdef"},
      {"\"a_b\"", "a_b"},
      {"\"a\\_b\"", "a_b"},
  };
  for (const Case& c : cases) {
    wrenc::Diagnostics diag;
    std::vector<Token> t = wrenc::lex(c.source, "t.wrn", diag);
    ASSERT_GE(t.size(), 2u) << c.source;
    EXPECT_EQ(diag.error_count(), 0) << c.source;
    EXPECT_EQ(t[0].text, c.value) << c.source;
  }
  // A continued literal counts the line it continues on.
  std::vector<Token> t = lex_ok("\"a_\n  b\" x");
  EXPECT_EQ(t[0].text, "ab");
  EXPECT_EQ(t[1].line, 2);
}

// The number in int_value is also the operand of KEYWORD in the generated code: &lcase is 19 in
// the listing of words.wrn as well.
TEST(WrencLexer, KeywordsCarryTheirNumbers) {
  std::vector<Token> t = lex_ok("&ascii &lcase &version &fail &null");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].int_value, 1);
  EXPECT_EQ(t[1].int_value, 19);
  EXPECT_EQ(t[2].int_value, 34);
  EXPECT_EQ(t[3].int_value, 14);
  EXPECT_EQ(t[4].int_value, 23);
}

TEST(WrencLexer, LineNumbersCountLineFeeds) {
  std::vector<Token> t = lex_ok("a\n\nb # c\n  \"x_\n y\"\nz");
  std::vector<int> lines;
  for (const Token& k : t)
    if (k.kind != T::Semi) lines.push_back(k.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 6, 6}));
}

}  // namespace
