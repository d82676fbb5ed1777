// Random, truncated and mutated sources never crash the translator: each
// either translates to a well-formed file or reports at least one error.
// Bounded by count.
#include <gtest/gtest.h>

#include <random>

#include "wrenc_support.h"

namespace {

// Feeds whole, cut, edited and random texts to the translator and accepts two outcomes: a module
// that passes check_module, or a failure with at least one error. This program is the raw material
// for the prefix and mutation tests, so a new language construct gets their coverage by being
// added here. Two tests guard the tools themselves: the program must translate, and the module
// check must notice a damaged jump. The generators have fixed seeds, so a failing input comes back
// on the next run.
const char* const seed_program =
    "# a program using most constructs\n"
    "record point(x, y)\n"
    "global total\n"
    "procedure gen(n, rest[])\n"
    "  local i\n"
    "  static calls\n"
    "  initial calls := 0\n"
    "  calls +:= 1\n"
    "  every i := 1 to n by 2 do suspend i * i do write(\"resumed\")\n"
    "  return *rest\n"
    "end\n"
    "procedure main(args)\n"
    "  local c, p, s, L\n"
    "  L := [1, 2.5, 'cs', \"s\\n\\x41\\101_\n      more\", &null]\n"
    "  p := point(1, -2); p.x +:= 16r1F\n"
    "  c := create !L\n"
    "  while write(@c)\n"
    "  every write(gen(10) \\ 3 | (1 to 3))\n"
    "  s := \"the quick brown fox\"\n"
    "  s ? while tab(upto(&lcase)) do { write(tab(many(&lcase))); =\" \" }\n"
    "  case p.y of { -2 : write(\"minus two\"); default : write(\"other\") }\n"
    "  repeat { if not (total := 0) then break; next }\n"
    "  until /total do total := &null\n"
    "  L[2:3] := L[1+:1] ||| L[-1-:1]\n"
    "  x :=: total <-> y <- z\n"
    "  write(if total ~=== 0 then \"a\" else ~'abc' ++ 'd' -- &digits ** &cset)\n"
    "  (1, 2, 3) @ c; @c; ^c; |||1; ~==s\n"
    "  return\n"
    "end\n";

// A crash needs no check of its own, as it ends the test run. A failed translation that gives only
// warnings is not accepted.
void translate_without_crash(const std::string& source) {
  wrenc_test::Translation t = wrenc_test::translate(source);
  if (t.ok) {
    EXPECT_EQ(wrenc_test::check_module(t.module), "") << source;
  } else {
    bool has_error = false;
    for (const std::string& m : t.messages) has_error |= m.find(": error: ") != std::string::npos;
    EXPECT_TRUE(has_error) << source;
  }
}

// If this program stopped translating, the prefix and mutation tests would go on passing while
// reaching little beyond the error paths.
TEST(WrencFuzz, TheSeedProgramTranslates) {
  wrenc_test::Translation t = wrenc_test::translate(seed_program);
  EXPECT_TRUE(t.ok) << testing::PrintToString(t.messages);
  EXPECT_EQ(wrenc_test::check_module(t.module), "");
}

// The check itself finds a wrong jump.
TEST(WrencFuzz, TheModuleCheckFindsABadTarget) {
  wrenc_test::Translation t = wrenc_test::translate("procedure main()\n  write(1 | 2)\nend\n");
  ASSERT_TRUE(t.ok);
  // The untouched module must pass first, so that the later complaint can come only from the
  // changed word.
  ASSERT_EQ(wrenc_test::check_module(t.module), "");
  // main's Block is at offset 0 of the code, and its third word holds the entry offset.
  uint32_t entry = wcode::get_word(t.module.code, 8);
  // The operand follows a two-byte opcode, and the distance counts from the end of the six-byte
  // instruction, so 3 leads to entry + 9.
  wcode::put_word(t.module.code, entry + 2, 3);  // the statement's EXPR_BEGIN_REL lands mid-instruction
  EXPECT_NE(wrenc_test::check_module(t.module), "");
}

TEST(WrencFuzz, EveryPrefixOfAProgram) {
  std::string s = seed_program;
  // Both ends are included: the empty text and the complete program.
  for (size_t n = 0; n <= s.size(); ++n) translate_without_crash(s.substr(0, n));
}

TEST(WrencFuzz, MutatedPrograms) {
  std::mt19937 rng(12345);
  std::string s = seed_program;
  const std::string bytes = "()[]{}\"'\\_&|;:,.\n#xr0 =-+*@?!~^";
  for (int round = 0; round < 1500; ++round) {
    std::string m = s;
    int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % m.size();
      switch (rng() % 3) {
        case 0: m[at] = bytes[rng() % bytes.size()]; break;
        // The length may run past the end; std::string::erase then stops at the end, and at is
        // below the size, so it does not throw.
        case 1: m.erase(at, 1 + rng() % 8); break;
        default: m.insert(at, 1, bytes[rng() % bytes.size()]); break;
      }
      // The next edit takes a remainder by m.size(), which must not be zero.
      if (m.empty()) m = "x";
    }
    translate_without_crash(m);
  }
}

TEST(WrencFuzz, TokenSoup) {
  const char* const words[] = {
      "procedure", "main",  "(",     ")",   "end",    "record", "global", "local",  "static", "initial",
      "x",         "y",     "f",     "1",   "2.5",    "16rFF",  "\"s\"",  "'c'",    "&pos",   "&fail",
      ":=",        "+:=",   "@:=",   "?:=", "|",      "||",     "&",      "?",      "\\",     "@",
      "^",         "!",     "*",     "-",   ".",      "[",      "]",      "{",      "}",      ",",
      ";",         ":",     "+:",    "-:",  "if",     "then",   "else",   "case",   "of",     "default",
      "while",     "until", "every", "do",  "repeat", "next",   "break",  "return", "fail",   "suspend",
      "create",    "not",   "to",    "by",  "\n",     "\n",     "<->",    "===",    "~==",
  };
  std::mt19937 rng(777);
  for (int round = 0; round < 3000; ++round) {
    // Odd rounds wrap the words in main so that they reach the statement parser; even rounds meet
    // the declaration parser first.
    std::string src = round % 2 ? "procedure main()\n" : "";
    int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) {
      src += words[rng() % std::size(words)];
      // The blank keeps neighbouring words from merging into one token, such as "x" and "1" into
      // x1.
      src += ' ';
    }
    if (round % 2) src += "\nend\n";
    translate_without_crash(src);
  }
}

TEST(WrencFuzz, RandomBytes) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 1000; ++round) {
    std::string src(rng() % 120, '\0');
    // Covers all 256 byte values, including NUL and those that are negative where char is signed.
    for (char& c : src) c = char(rng() % 256);
    translate_without_crash(src);
  }
}

}  // namespace
