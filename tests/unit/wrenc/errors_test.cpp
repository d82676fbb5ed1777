// Compile errors and warnings: each with its message and line, and no
// module when there is an error.
#include <gtest/gtest.h>

#include "wrenc_support.h"

namespace {

using Messages = std::vector<std::string>;

// Runs small source texts through the translator and compares the messages that come back, mostly
// as whole lists, so that an extra or missing message fails a case too. Nearly all tests go
// through messages_of, which on the way checks that the translation succeeds exactly when no
// message contains ": error: ". Warnings stay in the returned list, so a test either declares its
// names, expects the warnings or removes them. The tables abbreviate the expected text, and the
// loop below each table puts the full message together.
Messages messages_of(const std::string& source) {
  wrenc_test::Translation t = wrenc_test::translate(source);
  bool has_error = false;
  for (const std::string& m : t.messages) has_error |= m.find(": error: ") != std::string::npos;
  // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function that
  // returns a value.
  EXPECT_EQ(t.ok, !has_error) << source;
  return t.messages;
}

std::string in_main(const std::string& body) { return "procedure main()\n" + body + "\nend\n"; }

// Errors in a number are placed at its first character, errors in an escape at the backslash: in x
// := "\400" the quote is column 6 and the escape column 7. The undeclared x must bring no warning
// along with the lexical error. The largest finite double, 1.7976931348623157e308, already counts
// as out of range.
TEST(WrencErrors, LexicalErrors) {
  struct Case {
    std::string body;
    std::string message;  // column: message
  } cases[] = {
      {"x := 12abc", "6: malformed numeric literal"},
      {"x := 1e", "6: malformed numeric literal"},
      {"x := 0x10", "6: malformed numeric literal"},
      {"x := 16r1_", "6: malformed numeric literal"},
      {"x := 1.5r3", "6: malformed numeric literal"},
      {"x := 1r0", "6: radix 1 not in 2..36"},
      {"x := 37r1", "6: radix 37 not in 2..36"},
      {"x := 16r1G", "6: digit G not allowed in radix 16"},
      {"x := 2r102", "6: digit 2 not allowed in radix 2"},
      {"x := 16r", "6: radix literal without digits"},
      {"x := 1e400", "6: real literal out of range"},
      {"x := 1234567890.0e300", "6: real literal out of range"},
      {"x := 1.7976931348623157e308", "6: real literal out of range"},
      {R"(x := "\400")", "7: octal escape above \\377"},
      {R"(x := "\xg")", "7: \\x without hexadecimal digit"},
      {"x := \"abc\\\ny := 1", "10: backslash at end of line in literal"},
      {"x := 'abc\\^\ny := 1", "10: \\^ at end of line"},
      {"x := \"abc\ny := 1", "6: unclosed string literal"},
      {"x := \"abc", "6: unclosed string literal"},
      {"x := \"abc_\n", "6: unclosed string literal"},
      {"x := $1", "6: illegal character '$'"},
      {"x := &foo", "6: unknown keyword &foo"},
      {"x := a&b", "7: unknown keyword &b"},
  };
  // The text before the first colon is the column, and the rest keeps its leading blank, so ":
  // error:" is added without one. "6: malformed numeric literal" becomes "t.wrn:2:6: error:
  // malformed numeric literal".
  for (const Case& c : cases)
    EXPECT_EQ(messages_of(in_main(c.body)), Messages{"t.wrn:2:" + c.message.substr(0, c.message.find(':')) +
                                                     ": error:" + c.message.substr(c.message.find(':') + 1)})
        << c.body;
}

// A semicolon inserted at a line end is reported as "end of line", at the column just past the
// last token: in f(a the a is column 3, so the error is at column 4. An unfinished procedure is
// reported at the end of the file, and the message names the line where it began.
TEST(WrencErrors, SyntaxErrors) {
  struct Case {
    std::string source;
    // Empty when the source must give nothing but warnings.
    std::string message;
  } cases[] = {
      {in_main("x := )"), "t.wrn:2:6: error: expression expected"},
      {in_main("if x y"), "t.wrn:2:6: error: expected \"then\", found \"y\""},
      {in_main("f(a\n(b))"), "t.wrn:2:4: error: expected \")\", found end of line"},
      {in_main("x := [1, 2\n3]"), "t.wrn:2:11: error: expected \"]\", found end of line"},
      // The line ends after a string continued from the line before.
      {in_main("f(\"ab_\n    cd\"\n1)"), "t.wrn:3:8: error: expected \")\", found end of line"},
      {in_main("x := 1 y := 2"), "t.wrn:2:8: error: expected \";\" or \"end\", found \"y\""},
      {in_main("x := 1"), ""},
      {"procedure main(\nend", "t.wrn:2:1: error: expected identifier, found \"end\""},
      {"procedure main()\n", "t.wrn:2:1: error: end of file before the \"end\" of procedure main at line 1"},
      {"x := 1", "t.wrn:1:1: error: expected \"procedure\", \"record\" or \"global\", found \"x\""},
      {in_main("x := case y of { 1 : 2; default : 3; default : 4 }"),
       "t.wrn:2:38: error: more than one default clause"},
      {in_main("s[]"), "t.wrn:2:3: error: expression expected"},
      {in_main("x. 1"), "t.wrn:2:4: error: expected identifier, found number 1"},
      {in_main("x.1"), "t.wrn:2:2: error: expected \";\" or \"end\", found number .1"},
      {"procedure main()\n  x := 1\n  local y\nend",
       "t.wrn:3:3: error: declaration after initial clause or statements"},
      {"procedure main()\n  initial 1\n  static y\nend",
       "t.wrn:3:3: error: declaration after initial clause or statements"},
      {"procedure main()\n  initial 1\n  initial 2\nend",
       "t.wrn:3:3: error: initial clause must precede the statements and occur once"},
      {"procedure main()\n  x := 1\n  initial 2\nend",
       "t.wrn:3:3: error: initial clause must precede the statements and occur once"},
  };
  for (const Case& c : cases) {
    Messages expected;
    // Pushing the empty string would demand one blank message instead of none.
    if (!c.message.empty()) expected.push_back(c.message);
    Messages got = messages_of(c.source);
    // Undeclared-name warnings are not what these cases are about.
    std::erase_if(got, [](const std::string& m) { return m.find(": warning: ") != std::string::npos; });
    EXPECT_EQ(got, expected) << c.source;
  }
}

TEST(WrencErrors, SyntaxErrorsInSeveralDeclarationsAreAllReported) {
  Messages got = messages_of(
      "procedure a()\n  x := (\nend\n"
      "procedure main()\n  write(1)\nend\n"
      "procedure b()\n  y := ]\nend\n");
  EXPECT_EQ(got, (Messages{"t.wrn:3:1: error: expression expected", "t.wrn:8:8: error: expression expected"}));
}

// The later of two clashing declarations is reported, at its name: in "record p(y)" that is column
// 8. A global may repeat the name of a procedure or record without a message. A record or global
// called main does not replace the procedure, and that error has a line but no column.
TEST(WrencErrors, DeclarationErrors) {
  struct Case {
    std::string source;
    Messages messages;
  } cases[] = {
      {"procedure main() end\nprocedure main() end", {"t.wrn:2:11: error: main declared twice"}},
      {"procedure main() end\nrecord p(x)\nprocedure p() end", {"t.wrn:3:11: error: p declared twice"}},
      {"procedure main() end\nrecord p(x)\nrecord p(y)", {"t.wrn:3:8: error: p declared twice"}},
      {"procedure main() end\nprocedure p() end\nglobal p, main", {}},
      {"procedure main(a, a) end", {"t.wrn:1:19: error: a declared twice in main"}},
      {"procedure main(a)\nlocal b\nstatic a\nend", {"t.wrn:3:8: error: a declared twice in main"}},
      {"procedure main()\nlocal b, b\nend", {"t.wrn:2:10: error: b declared twice in main"}},
      {"procedure main() end\nrecord r(x, y,\n x)", {"t.wrn:3:2: error: duplicate field in record r"}},
      {"procedure p() end", {"t.wrn:1: error: no main procedure"}},
      {"record main(x)", {"t.wrn:1: error: no main procedure"}},
      {"global main", {"t.wrn:1: error: no main procedure"}},
      {"", {"t.wrn:1: error: no main procedure"}},
  };
  for (const Case& c : cases) EXPECT_EQ(messages_of(c.source), c.messages) << c.source;
}

TEST(WrencErrors, NamesDeclaredTwiceAcrossFiles) {
  wrenc_test::Translation t =
      wrenc_test::translate({{"a.wrn", "procedure main() end\nprocedure f() end\n"}, {"b.wrn", "\nrecord f(x)\n"}});
  EXPECT_FALSE(t.ok);
  EXPECT_EQ(t.messages, Messages{"b.wrn:2:8: error: f declared twice"});
}

// A create body starts with no enclosing loop, so break and next in it cannot reach a loop around
// the create. The expression after break belongs outside the loop being left, which is why "every
// 1 do break next" has no loop for its next.
TEST(WrencErrors, TranslationErrors) {
  struct Case {
    std::string body;
    std::string message;  // column: message
  } cases[] = {
      {"x.nofield", "2: no record has a field named nofield"},
      {"break", "1: break outside a loop"},
      {"next", "1: next outside a loop"},
      {"every x := 1 to 3 do c := create break", "34: break outside a loop"},
      {"while 1 do c := create next", "24: next outside a loop"},
      {"every 1 do break next", "18: next outside a loop"},
      {"c := create return 1", "13: return inside a create expression"},
      {"c := create suspend 1", "13: suspend inside a create expression"},
      {"c := create fail", "13: fail inside a create expression"},
  };
  for (const Case& c : cases) {
    Messages got = messages_of("procedure main()\nlocal x, c\n" + c.body + "\nend\nrecord r(y)\n");
    EXPECT_EQ(got, Messages{"t.wrn:3:" + c.message.substr(0, c.message.find(':')) +
                            ": error:" + c.message.substr(c.message.find(':') + 1)})
        << c.body;
  }
  // Loops inside a create body are its own.
  EXPECT_EQ(messages_of("procedure main()\nlocal c\nc := create every 1 to 3 do break\nend\n"), Messages{});
}

// Commas separate arguments, so n commas make n + 1 omitted ones, and 32767 commas are one
// argument too many. The limit holds alike for calls, lists and parenthesized expression lists.
TEST(WrencErrors, TooManyArguments) {
  std::string args(32767, ',');  // 32768 omitted arguments
  // Reported at the opening bracket.
  for (const char* form : {"f(%)", "[%]", "(%)"}) {
    std::string expr = form;
    expr.replace(expr.find('%'), 1, args);
    // The call has its bracket after the f; the other two forms begin with it.
    std::string column = form[0] == 'f' ? "2" : "1";
    EXPECT_EQ(messages_of("procedure main()\nlocal f\n" + expr + "\nend\n"),
              Messages{"t.wrn:3:" + column + ": error: more than 32767 arguments or list elements"})
        << form;
  }
  // These commas make 32767 arguments, the largest number accepted.
  std::string most(32766, ',');
  EXPECT_EQ(messages_of("procedure main()\nlocal f\nf(" + most + ")\nend\n"), Messages{});
}

TEST(WrencErrors, Warnings) {
  EXPECT_EQ(
      messages_of("procedure main()\n  x := 1\n  y := x + z\n  x := z\nend\n"),
      (Messages{"t.wrn:2:3: warning: x undeclared; taken as local", "t.wrn:3:3: warning: y undeclared; taken as local",
                "t.wrn:3:12: warning: z undeclared; taken as local"}));
  EXPECT_EQ(messages_of("procedure main()\n  suspend 1 | 2\nend\nprocedure g()\n  suspend 1\nend\n"),
            Messages{"t.wrn:2:3: warning: suspend in main ends the program"});
}

// The column is left unchecked, so the depth limit can move as long as 5000 levels exceed it. The
// brackets are not closed either, yet the depth error has to come first.
TEST(WrencErrors, NestingTooDeepIsAnErrorNotACrash) {
  std::string deep(5000, '(');
  Messages got = messages_of(in_main("x := " + deep));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].substr(0, 8), "t.wrn:2:");
  EXPECT_TRUE(got[0].ends_with(": error: expression nested too deeply")) << got[0];
  // A chain of additions without brackets must meet the same limit, so its length counts as depth.
  std::string chain = "x := 1";
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  got = messages_of(in_main(chain));
  // Stops here if the list is empty, since got[0] would then be out of bounds.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].substr(0, 8), "t.wrn:2:");
  EXPECT_TRUE(got[0].ends_with(": error: expression nested too deeply")) << got[0];
}

}  // namespace
