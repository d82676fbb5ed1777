// How wrenc reports: the position and quoted line of each message, what is
// shown of an offending character or token, the constructs left open at the
// end of a file, the warnings for slips that translate silently, and the
// limits that keep a hostile input from flooding the output.
#include <gtest/gtest.h>

#include <sstream>

#include "wrenc/translator.h"
#include "wrenc_support.h"

namespace {

using Messages = std::vector<std::string>;

Messages messages_of(const std::string& source) { return wrenc_test::translate(source).messages; }

// Everything wrenc writes for the source, quoted lines and carets included.
std::string output_of(const std::string& source) {
  std::ostringstream out;
  wrenc::Diagnostics diag(&out);
  wcode::Module module;
  wrenc::translate({{"t.wrn", source}}, false, diag, module);
  return out.str();
}

std::string in_main(const std::string& body) { return "procedure main()\n  local x, y, s, L\n" + body + "\nend\n"; }

TEST(WrencDiagnostics, MessagesOfNewChecks) {
  struct Case {
    std::string source;
    Messages messages;
  } cases[] = {
      // What an illegal character is.
      {in_main("x := $1"), {"t.wrn:3:6: error: illegal character '$'"}},
      {in_main("x := \x01 1"), {"t.wrn:3:6: error: illegal character \\x01"}},
      {in_main("x := \xff 1"), {"t.wrn:3:6: error: illegal character \\xff"}},
      {in_main("x := caf\xc3\xa9"), {"t.wrn:3:9: error: illegal character '\xc3\xa9'"}},
      // Characters a terminal would show as nothing or as a blank.
      {"\xef\xbb\xbfprocedure main()\nend\n",
       {"t.wrn:1:1: error: illegal character \\xef\\xbb\\xbf (a byte-order mark)"}},
      {in_main("x :=\xc2\xa0"
               "1"),
       {"t.wrn:3:5: error: illegal character \\xc2\\xa0 (a no-break space)"}},
      {in_main("x := 1\xe2\x80\x8b"), {"t.wrn:3:7: error: illegal character \\xe2\\x80\\x8b (a zero-width space)"}},
      // Constructs open at the end of the file, the innermost named.
      {"\n\nprocedure main()\n  write(1)\n",
       {"t.wrn:5:1: error: end of file before the \"end\" of procedure main at line 3"}},
      {in_main("") + "procedure f()\n  x := 1\n\n  if x then {\n  x := 2\n",
       {"t.wrn:10:1: error: end of file before the \"}\" matching \"{\" at line 8"}},
      {"procedure main()\n  write(1,\n  2",
       {"t.wrn:3:4: error: end of file before the \")\" matching \"(\" at line 2"}},
      {"procedure main()\n  x := [1,", {"t.wrn:2:11: error: end of file before the \"]\" matching \"[\" at line 2"}},
      {"procedure main()\n  x := case 1 of {\n 1: 2",
       {"t.wrn:3:6: error: end of file before the \"}\" matching \"{\" at line 2"}},
      {"record r(a,", {"t.wrn:1:12: error: end of file before the \")\" matching \"(\" at line 1"}},
      // The "end" of a procedure missing before the next declaration.
      {"procedure main()\n  write(1)\n\nprocedure f()\nend\n",
       {"t.wrn:4:1: error: expected \"end\" of procedure main at line 1, found \"procedure\""}},
      {"procedure main()\n  x := 1\nglobal g\n",
       {"t.wrn:3:1: error: expected \"end\" of procedure main at line 1, found \"global\""}},
      {"procedure main()\n  s := \"abc_\n    def_\n",
       {"t.wrn:2:8: error: unclosed string literal",
        "t.wrn:4:1: error: end of file before the \"end\" of procedure main at line 1"}},
      {"procedure main()\n  s := 'abc\nend\n", {"t.wrn:2:8: error: unclosed cset literal"}},
      // An augmented assignment without its colon.
      {in_main("x +=3"), {"t.wrn:3:3: warning: \"+=\" is \"+\" followed by \"=\"; did you mean \"+:=\"?"}},
      {in_main("x -= 3"), {"t.wrn:3:3: warning: \"-=\" is \"-\" followed by \"=\"; did you mean \"-:=\"?"}},
      {in_main("x *=3"), {"t.wrn:3:3: warning: \"*=\" is \"*\" followed by \"=\"; did you mean \"*:=\"?"}},
      {in_main("x /=3"), {"t.wrn:3:3: warning: \"/=\" is \"/\" followed by \"=\"; did you mean \"/:=\"?"}},
      {in_main("s ||=\"a\""), {"t.wrn:3:3: warning: \"||=\" is \"||\" followed by \"=\"; did you mean \"||:=\"?"}},
      {in_main("x + =3"), {}},
      {in_main("x +:= 3; x ~= 3; x <= 3; s ?=\"a\""), {}},
      {in_main("x := -=s"), {}},
      // Power written as cset intersection.
      {in_main("x := 2 ** 3"),
       {"t.wrn:3:8: warning: \"**\" is the intersection of csets; did you mean \"^\" (power)?"}},
      {in_main("x := -2.5 ** (3)"),
       {"t.wrn:3:11: warning: \"**\" is the intersection of csets; did you mean \"^\" (power)?"}},
      {in_main("x := y ** 3; x := 'ab' ** 'bc'; x := \"12\" ** 1"), {}},
      // A line that begins with a binary operator after a complete line.
      {in_main("s := \"a\"\n    || \"b\""),
       {"t.wrn:4:5: warning: \"||\" begins a new statement (the line before ends one); to continue, end that line with "
        "\"||\""}},
      {in_main("x := y\n  - 1"),
       {"t.wrn:4:3: warning: \"-\" begins a new statement (the line before ends one); to continue, end that line with "
        "\"-\""}},
      {in_main("x := { y\n  + 1 }"),
       {"t.wrn:4:3: warning: \"+\" begins a new statement (the line before ends one); to continue, end that line with "
        "\"+\""}},
      {in_main("x := y ||\n  \"b\"\nx := case y of {\n 1: 2\n -1: 3\n}\n/x := 1\n*L > 0 | 1\n=\"a\"\n@x\n\\x"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(messages_of(c.source), c.messages) << c.source;
}

TEST(WrencDiagnostics, WarningsDoNotChangeTheOutput) {
  for (auto [warned, plain] :
       {std::pair{"x +=3", "x + =3"}, {"x := 2 ** 3", "x := 2**3"}, {"x := y\n || x", "x := y\n (||x)"}}) {
    wrenc_test::Translation a = wrenc_test::translate(in_main(warned)), b = wrenc_test::translate(in_main(plain));
    ASSERT_TRUE(a.ok && b.ok) << warned;
    EXPECT_FALSE(a.messages.empty()) << warned;
    EXPECT_EQ(wcode::encode(a.module), wcode::encode(b.module)) << warned;
  }
}

TEST(WrencDiagnostics, SourceLineAndCaret) {
  // A tab before the column stays a tab, so that the caret lines up; a
  // UTF-8 character takes one column of the caret line.
  EXPECT_EQ(output_of("procedure main()\n\tx := \"\xc3\xa9\" $\nend\n"),
            "t.wrn:2:12: error: illegal character '$'\n"
            "\tx := \"\xc3\xa9\" $\n"
            "\t         ^\n");
  // The line end after a continued string is shown after its closing quote.
  EXPECT_EQ(output_of("procedure main()\n  f(\"ab_\n    cd\"\n  1)\nend\n"),
            "t.wrn:3:8: error: expected \")\", found end of line\n"
            "    cd\"\n"
            "       ^\n");
  // A message about the end of the file, with nothing there to quote.
  EXPECT_EQ(output_of("procedure main()\n"),
            "t.wrn:2:1: error: end of file before the \"end\" of procedure main at line 1\n");
  // Whole-program messages have no column.
  EXPECT_EQ(output_of("procedure f() end\n"), "t.wrn:1: error: no main procedure\n");
  // A long line is quoted around the column.
  std::string pad(500, 'a');
  std::string out = output_of("procedure main()\n  x := " + pad + " + $ + " + pad + "\nend\n");
  std::istringstream lines(out);
  std::string first, quoted, caret;
  std::getline(lines, first);
  std::getline(lines, quoted);
  std::getline(lines, caret);
  EXPECT_EQ(first, "t.wrn:2:511: error: illegal character '$'");
  EXPECT_LT(quoted.size(), 130u);
  ASSERT_EQ(quoted.size() > caret.size(), true) << quoted;
  EXPECT_TRUE(quoted.starts_with("...") && quoted.ends_with("...")) << quoted;
  EXPECT_EQ(quoted[caret.size() - 1], '$') << quoted << "\n" << caret;
}

TEST(WrencDiagnostics, AHugeTokenIsCutInTheMessage) {
  std::string name(1 << 20, 'n');
  Messages got = messages_of("procedure main()\n  " + name + " " + name + "\nend\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].starts_with("t.wrn:2:1048580: error: expected \";\" or \"end\", found \"nnnn"))
      << got[0].substr(0, 80);
  EXPECT_TRUE(got[0].ends_with("...\"")) << got[0].substr(0, 80);
  EXPECT_LT(got[0].size(), 120u);
  EXPECT_LT(output_of("procedure main()\n  " + name + " " + name + "\nend\n").size(), 500u);
}

TEST(WrencDiagnostics, TooManyErrorsStopTranslation) {
  std::string source;
  for (int i = 0; i < 30; ++i) source += "procedure p" + std::to_string(i) + "()\n  x := )\nend\n";
  Messages got = messages_of(source);
  ASSERT_EQ(got.size(), size_t(wrenc::MAX_ERRORS) + 1);
  EXPECT_EQ(got[19], "t.wrn:59:8: error: expression expected");
  EXPECT_EQ(got[20], "t.wrn:62: error: too many errors; translation stopped");
  // Later files are not read either.
  wrenc_test::Translation t = wrenc_test::translate({{"a.wrn", source}, {"b.wrn", "x := )"}});
  EXPECT_EQ(t.messages.size(), size_t(wrenc::MAX_ERRORS) + 1);
}

TEST(WrencDiagnostics, InputThatIsNotTextStopsAfterAFewMessages) {
  std::string binary(
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0",
      24);
  for (int i = 0; i < 5000; ++i) binary += char(i * 37 % 256);
  Messages got = messages_of(binary);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "t.wrn:1:1: error: illegal character \\x7f");
  EXPECT_EQ(got[3], "t.wrn:1: error: this is not Wren source text; translation stopped");
  // Non-ASCII letters in a text are not taken for binary bytes.
  got = messages_of(in_main("x := \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 + 1"));
  EXPECT_EQ(got.size(), 4u);
}

TEST(WrencDiagnostics, AShebangLineIsAComment) {
  wrenc_test::Translation t = wrenc_test::translate("#!/usr/bin/env wren\nprocedure main()\n  x := )\nend\n");
  EXPECT_EQ(t.messages, Messages{"t.wrn:3:8: error: expression expected"});
  EXPECT_TRUE(wrenc_test::translate("#!/usr/bin/env wren\nprocedure main()\nend\n").ok);
}

}  // namespace
