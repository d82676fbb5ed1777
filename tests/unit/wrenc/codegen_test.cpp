// The code of each construct, as instructions with labels, before layout.
// Statements are compiled in "procedure main(a, b, c, d)", so a..d are
// ARG_VAR 0..3.
#include <gtest/gtest.h>

#include <cmath>

#include "wrenc_support.h"

namespace {

// Compiles one statement as the whole body of main and returns its code alone, without the
// enclosing EXPR_BEGIN_REL and EXPR_END or the final PROC_FAIL that listing() includes. It returns
// a value, so a failed compilation is reported with EXPECT and the comparison still runs.
std::string code_of(const std::string& statement, const std::string& declarations = "") {
  wrenc_test::Generated g =
      wrenc_test::generate(declarations + "\nprocedure main(a, b, c, d)\n" + statement + "\nend\n");
  EXPECT_TRUE(g.ok) << statement << testing::PrintToString(g.messages);
  return g.statement();
}

// In the expected code, "; " separates instructions, "L1:" defines a label, and labels are
// numbered by their first appearance in the text. Moving an instruction can therefore renumber the
// labels after it.
struct Case {
  const char* statement;
  const char* code;
};

// Each case is a compilation of its own, so labels and constants start afresh. A mismatch names
// the statement and the remaining cases still run.
void check(std::initializer_list<Case> cases, const std::string& declarations = "") {
  for (const Case& c : cases) EXPECT_EQ(code_of(c.statement, declarations), c.code) << c.statement;
}

// A minus directly before a number becomes part of the constant, even with a space between them.
// That is how -2147483648 stays a 32-bit integer although 2147483648 alone would not fit.
TEST(WrencCodegen, OperandsAndConstants) {
  // Parentheses or a second minus stop the folding: "--1" folds the inner minus and negates at run
  // time. In "-1(a, b)" the call binds tighter, so 1 is the thing called and the result is
  // negated. A procedure of the program is printed by index, a built-in by name.
  check({
      {"a", "ARG_VAR 0"},
      {"1", "PUSH_ONE"},
      {"-1", "PUSH_MINUS_ONE"},
      {"0", "PUSH_INT 0"},
      {"-5", "PUSH_INT -5"},
      {"-2147483648", "PUSH_INT -2147483648"},
      {"- 7", "PUSH_INT -7"},
      {"-(5)", "PUSH_NULL; PUSH_INT 5; NEGATE"},
      {"--1", "PUSH_NULL; PUSH_MINUS_ONE; NEGATE"},
      {"-1(a, b)", "PUSH_NULL; PUSH_ONE; ARG_VAR 0; ARG_VAR 1; CALL 2; NEGATE"},
      {"-a", "PUSH_NULL; ARG_VAR 0; NEGATE"},
      {"2.5", "PUSH_REAL_REL C0"},
      {"'abc'", "PUSH_CSET_REL C0"},
      {"\"abc\"", "PUSH_STR_REL 3,#0"},
      {"&null", "PUSH_NULL"},
      {"()", "PUSH_NULL"},
      {"&fail", "FAIL"},
      {"&pos", "KEYWORD 25"},
      {"write", "GLOBAL_VAR_N write"},
      {"main", "GLOBAL_VAR_N 0"},
  });
}

// Equal constants of a procedure share one entry, compared by value and not by spelling: 'ab' and
// 'ba' are the same set. The nine list elements need six constants.
TEST(WrencCodegen, FoldedAndSharedConstants) {
  // 2147483648 is one above the largest 32-bit integer, so it is compiled as a real constant.
  wrenc_test::Generated g = wrenc_test::generate(
      "procedure main()\n  x := [2.5, -2.5, 'ab', 'ba', 2.5, -0.0, 0.0, 2147483648, -2147483648.0]\nend\n"
      "procedure p()\n  return 2.5\nend\n");
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.listing("main"),
            "EXPR_BEGIN_REL L1; PUSH_NULL; LOCAL_VAR 0; PUSH_NULL; PUSH_REAL_REL C0; PUSH_REAL_REL C1; "
            "PUSH_CSET_REL C2; PUSH_CSET_REL C2; PUSH_REAL_REL C0; PUSH_REAL_REL C3; PUSH_REAL_REL C3; "
            "PUSH_REAL_REL C4; PUSH_REAL_REL C5; MAKE_LIST 9; ASSIGN; EXPR_END; L1:; PROC_FAIL");
  // Entries stand in order of first use, so k[n] is the Cn of the listing.
  const std::vector<wrenc::Constant>& k = g.code.procedures[0].constants;
  // Ends the test here if the count is wrong, before the indexing below.
  ASSERT_EQ(k.size(), 6u);
  EXPECT_EQ(k[0].real, 2.5);
  EXPECT_EQ(k[1].real, -2.5);
  EXPECT_TRUE(k[2].is_cset);
  EXPECT_EQ(k[2].size, 2);
  // 0.0 and -0.0 compare equal, so this check cannot tell them apart; the signbit check does.
  EXPECT_EQ(k[3].real, 0.0);
  EXPECT_FALSE(std::signbit(k[3].real));  // -0.0 is positive zero, as negation at run time gives
  EXPECT_EQ(k[4].real, 2147483648.0);
  EXPECT_EQ(k[5].real, -2147483648.0);
  // Constants are shared within a procedure only.
  EXPECT_EQ(g.code.procedures[1].constants.size(), 1u);
}

// Most operators start with PUSH_NULL, then their operands, then the operation. Binary @, ? and &
// have no PUSH_NULL. This decides the augmented forms: "a +:= b" copies the left operand with
// DUP_SLOT, which stands where ADD's PUSH_NULL would be needed too, while @:= and ?:= use plain
// DUP.
TEST(WrencCodegen, Operators) {
  // Prefix operators nest, so their PUSH_NULLs come first and the operations follow from right to
  // left. In "~==a" the characters are three prefix operators, not one comparison: two TAB_MATCH
  // and then COMPLEMENT. "a to b" without "by" pushes a step of 1.
  check({
      {"a := b", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; ASSIGN"},
      {"a <- b", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; REV_ASSIGN"},
      {"a :=: b", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; EXCHANGE"},
      {"a <-> b", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; REV_EXCHANGE"},
      {"a ||| b || c", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; ARG_VAR 1; LIST_CONCAT; ARG_VAR 2; CONCAT"},
      {"a ~=== b", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; NOT_EQUIV"},
      {"a to b", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; PUSH_ONE; TO_BY"},
      {"a to b by c", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; ARG_VAR 2; TO_BY"},
      {"!a", "PUSH_NULL; ARG_VAR 0; ELEMENTS"},
      {"~==a", "PUSH_NULL; PUSH_NULL; PUSH_NULL; ARG_VAR 0; TAB_MATCH; TAB_MATCH; COMPLEMENT"},
      {"*/\\?=.+a",
       "PUSH_NULL; PUSH_NULL; PUSH_NULL; PUSH_NULL; PUSH_NULL; PUSH_NULL; PUSH_NULL; ARG_VAR 0; NUMERIC; DEREF; "
       "TAB_MATCH; RANDOM; NONNULL_TEST; NULL_TEST; SIZE"},
      {"^a", "PUSH_NULL; ARG_VAR 0; REFRESH"},
      {"@a", "PUSH_NULL; ARG_VAR 0; CO_ACTIVATE"},
      {"a @ b", "ARG_VAR 0; ARG_VAR 1; CO_ACTIVATE"},
      {"a ? b", "ARG_VAR 0; SCAN_BEGIN; ARG_VAR 1; SCAN_END"},
      {"a & b", "ARG_VAR 0; DROP; ARG_VAR 1"},
      {"a +:= b", "PUSH_NULL; ARG_VAR 0; DUP_SLOT; ARG_VAR 1; ADD; ASSIGN"},
      {"a ~===:= b", "PUSH_NULL; ARG_VAR 0; DUP_SLOT; ARG_VAR 1; NOT_EQUIV; ASSIGN"},
      {"a @:= b", "PUSH_NULL; ARG_VAR 0; DUP; ARG_VAR 1; CO_ACTIVATE; ASSIGN"},
      {"a ?:= b", "PUSH_NULL; ARG_VAR 0; DUP; SCAN_BEGIN; ARG_VAR 1; SCAN_END; ASSIGN"},
  });
}

// The order of the instructions shows the grouping. In "a - b - c" the first SUBTRACT comes before
// c is pushed, so it groups to the left; in "a ^ b ^ c" both POWERs come last, so it groups to the
// right, as := does.
TEST(WrencCodegen, PrecedenceAndAssociativity) {
  check(
      {
          {"-2 ^ 2", "PUSH_NULL; PUSH_INT -2; PUSH_INT 2; POWER"},
          {"a ^ b ^ c", "PUSH_NULL; ARG_VAR 0; PUSH_NULL; ARG_VAR 1; ARG_VAR 2; POWER; POWER"},
          {"a - b - c", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; ARG_VAR 1; SUBTRACT; ARG_VAR 2; SUBTRACT"},
          {"a + b * c", "PUSH_NULL; ARG_VAR 0; PUSH_NULL; ARG_VAR 1; ARG_VAR 2; MULTIPLY; ADD"},
          {"a := b := c", "PUSH_NULL; ARG_VAR 0; PUSH_NULL; ARG_VAR 1; ARG_VAR 2; ASSIGN; ASSIGN"},
          {"a || b < c", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; ARG_VAR 1; CONCAT; ARG_VAR 2; NUM_LT"},
          {"a < b < c", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; ARG_VAR 1; NUM_LT; ARG_VAR 2; NUM_LT"},
          {"not a = b", "PUSH_NULL; EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; FAIL; L1:; PUSH_NULL; ARG_VAR 1; NUM_EQ"},
          {"!a \\ 3", "PUSH_INT 3; LIMIT; PUSH_NULL; ARG_VAR 0; ELEMENTS; LIMIT_SUSPEND"},
          {"1 to 5 \\ 2", "PUSH_NULL; PUSH_ONE; PUSH_INT 2; LIMIT; PUSH_INT 5; LIMIT_SUSPEND; PUSH_ONE; TO_BY"},
          {"a := b ? c", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; ASSIGN; SCAN_BEGIN; ARG_VAR 2; SCAN_END"},
          {"a := 1 & b := 2", "PUSH_NULL; ARG_VAR 0; PUSH_ONE; ASSIGN; DROP; PUSH_NULL; ARG_VAR 1; PUSH_INT 2; ASSIGN"},
          {"a | b := c",
           "PUSH_NULL; EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_SUSPEND; JUMP_REL L2; L1:; ARG_VAR 1; L2:; ARG_VAR 2; "
           "ASSIGN"},
          {"a to b | c",
           "PUSH_NULL; ARG_VAR 0; EXPR_BEGIN_REL L1; ARG_VAR 1; EXPR_SUSPEND; JUMP_REL L2; L1:; "
           "ARG_VAR 2; L2:; PUSH_ONE; TO_BY"},
          {"a @ b \\ c", "ARG_VAR 2; LIMIT; ARG_VAR 0; ARG_VAR 1; CO_ACTIVATE; LIMIT_SUSPEND"},
          {"a[b].y(c)", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; ARG_VAR 1; SUBSCRIPT; FIELD 1; ARG_VAR 2; CALL 1"},
          {"a := if b then c else d + 1",
           "PUSH_NULL; ARG_VAR 0; EXPR_BEGIN_REL L1; ARG_VAR 1; EXPR_END; ARG_VAR 2; JUMP_REL L2; L1:; "
           "PUSH_NULL; ARG_VAR 3; PUSH_ONE; ADD; L2:; ASSIGN"},
      },
      "record point(x, y)");
}

// An omitted argument or element is pushed as null and counted, so "a(,)" passes two arguments
// while "a()" passes none. A parenthesised list with a comma is compiled as a call of -1, but
// "(a)" is just a.
TEST(WrencCodegen, InvocationSubscriptsListsAndFields) {
  // "a[2, 1]" means a[2][1], hence the two leading PUSH_NULLs. "a[b+:c]" copies b with DUP_SLOT
  // and adds c, giving the section from b to b + c without evaluating b twice. Field numbers cover
  // the whole program: x is 0, y is 1 and shared by both records, z is 2. point is global 1
  // although it is declared before main, which is global 0.
  check(
      {
          {"a(b, , c)", "ARG_VAR 0; ARG_VAR 1; PUSH_NULL; ARG_VAR 2; CALL 3"},
          {"a()", "ARG_VAR 0; CALL 0"},
          {"a(,)", "ARG_VAR 0; PUSH_NULL; PUSH_NULL; CALL 2"},
          {"(a, b)", "PUSH_MINUS_ONE; ARG_VAR 0; ARG_VAR 1; CALL 2"},
          {"(a,)", "PUSH_MINUS_ONE; ARG_VAR 0; PUSH_NULL; CALL 2"},
          {"(a)", "ARG_VAR 0"},
          {"a[b]", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; SUBSCRIPT"},
          {"a[b:c]", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; ARG_VAR 2; SECTION"},
          {"a[b+:c]", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; DUP_SLOT; ARG_VAR 2; ADD; SECTION"},
          {"a[b-:c]", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; DUP_SLOT; ARG_VAR 2; SUBTRACT; SECTION"},
          {"a[2, 1]", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; PUSH_INT 2; SUBSCRIPT; PUSH_ONE; SUBSCRIPT"},
          {"a[b, c:d]", "PUSH_NULL; PUSH_NULL; ARG_VAR 0; ARG_VAR 1; SUBSCRIPT; ARG_VAR 2; ARG_VAR 3; SECTION"},
          {"[a, b]", "PUSH_NULL; ARG_VAR 0; ARG_VAR 1; MAKE_LIST 2"},
          {"[a,]", "PUSH_NULL; ARG_VAR 0; PUSH_NULL; MAKE_LIST 2"},
          {"[]", "PUSH_NULL; MAKE_LIST 0"},
          {"a.x", "PUSH_NULL; ARG_VAR 0; FIELD 0"},
          {"a.z", "PUSH_NULL; ARG_VAR 0; FIELD 2"},
          {"point(a)", "GLOBAL_VAR_N 1; ARG_VAR 0; CALL 1"},
      },
      "record point(x, y)\nrecord other(y, z)");
}

// In "a | b" the frame's failure label leads to b. EXPR_SUSPEND hands out a result of a, and the
// jump then skips b; b itself runs without a frame. A longer chain nests to the right, so its end
// labels fall together.
TEST(WrencCodegen, AlternationNotLimitationCompound) {
  // In "|a", SET_FAILURE comes after a has given a result. Only then does failure lead back to L1;
  // if a gives none, the repetition fails instead of looping for ever. In a compound, empty
  // statements in the middle vanish, but a semicolon before the closing brace makes the value
  // null. The newline before the brace does not. The last expression has no frame, because its
  // result is the result of the compound.
  check({
      {"a | b", "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_SUSPEND; JUMP_REL L2; L1:; ARG_VAR 1; L2:"},
      {"a | b | c",
       "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_SUSPEND; JUMP_REL L2; L1:; EXPR_BEGIN_REL L3; ARG_VAR 1; EXPR_SUSPEND; "
       "JUMP_REL L4; L3:; ARG_VAR 2; L2:; L4:"},
      {"|a", "L1:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; SET_FAILURE L1; EXPR_SUSPEND"},
      {"||a",
       "L1:; EXPR_BEGIN_NOFAIL; L2:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; SET_FAILURE L2; EXPR_SUSPEND; "
       "SET_FAILURE L1; EXPR_SUSPEND"},
      {"not a", "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; FAIL; L1:; PUSH_NULL"},
      {"a \\ b", "ARG_VAR 1; LIMIT; ARG_VAR 0; LIMIT_SUSPEND"},
      {"{a; ; b; c}",
       "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; L1:; EXPR_BEGIN_REL L2; ARG_VAR 1; EXPR_END; L2:; "
       "ARG_VAR 2"},
      {"{a;}", "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; L1:; PUSH_NULL"},
      {"{}", "PUSH_NULL"},
      {"{a}", "ARG_VAR 0"},
      {"{\n  a\n  b\n}", "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; L1:; ARG_VAR 1"},
  });
}

// EXPR_END closes the control expression before a branch runs, so a failure in the branch cannot
// resume it. Without an else there is no failure label, and failure of the condition passes
// outward.
TEST(WrencCodegen, IfAndCase) {
  // The default is placed after the other clauses wherever it was written, so the first two case
  // statements give the same code. Each clause compares inside its own frame, whose failure label
  // is the next clause. The subject stays on the stack until DROP, so the chosen clause must
  // remove it before its own value is pushed. With no match and no default the expression fails.
  check({
      {"if a then b else c", "EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; ARG_VAR 1; JUMP_REL L2; L1:; ARG_VAR 2; L2:"},
      {"if a then b", "EXPR_BEGIN_NOFAIL; ARG_VAR 0; EXPR_END; ARG_VAR 1"},
      {"case a of { b : c; default : d }",
       "EXPR_BEGIN_NOFAIL; PUSH_NULL; ARG_VAR 0; DEREF; EXPR_RETURN; EXPR_BEGIN_REL L1; CASE_VALUE; ARG_VAR 1; EQUIV; "
       "EXPR_END; DROP; ARG_VAR 2; JUMP_REL L2; L1:; DROP; ARG_VAR 3; L2:"},
      {"case a of { default : d; b : c }",
       "EXPR_BEGIN_NOFAIL; PUSH_NULL; ARG_VAR 0; DEREF; EXPR_RETURN; EXPR_BEGIN_REL L1; CASE_VALUE; ARG_VAR 1; EQUIV; "
       "EXPR_END; DROP; ARG_VAR 2; JUMP_REL L2; L1:; DROP; ARG_VAR 3; L2:"},
      {"case a of {\n  b : c\n  1 : d\n}",
       "EXPR_BEGIN_NOFAIL; PUSH_NULL; ARG_VAR 0; DEREF; EXPR_RETURN; EXPR_BEGIN_REL L1; CASE_VALUE; ARG_VAR 1; EQUIV; "
       "EXPR_END; DROP; ARG_VAR 2; JUMP_REL L2; L1:; EXPR_BEGIN_REL L3; CASE_VALUE; PUSH_ONE; EQUIV; EXPR_END; DROP; "
       "ARG_VAR 3; JUMP_REL L2; L3:; FAIL; L2:"},
      {"case a of {}", "EXPR_BEGIN_NOFAIL; PUSH_NULL; ARG_VAR 0; DEREF; EXPR_RETURN; FAIL; L1:"},
  });
}

// while, until and repeat jump back to the top; every goes round by FAIL, which resumes its
// control expression for the next result. A loop that ends normally fails, and the label after it
// is where break lands.
TEST(WrencCodegen, Loops) {
  // The body's frame in while and until names the top of the loop as its failure label, so a body
  // that fails starts the next round just as one that succeeds. until swaps the outcomes: success
  // of the condition runs EXPR_END and FAIL, and failure leads to the body at L2. every drops the
  // control value before its body runs.
  check({
      {"while a do b",
       "L1:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; EXPR_END; EXPR_BEGIN_REL L1; ARG_VAR 1; EXPR_END; JUMP_REL L1; L2:"},
      {"while a", "L1:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; EXPR_END; JUMP_REL L1; L2:"},
      {"until a do b",
       "L1:; EXPR_BEGIN_REL L2; ARG_VAR 0; EXPR_END; FAIL; L2:; EXPR_BEGIN_REL L1; ARG_VAR 1; "
       "EXPR_END; JUMP_REL L1; L3:"},
      {"until a", "L1:; EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; FAIL; L2:"},
      {"every a do b", "EXPR_BEGIN_NOFAIL; ARG_VAR 0; DROP; EXPR_BEGIN_NOFAIL; ARG_VAR 1; EXPR_END; FAIL; L1:"},
      {"every a", "EXPR_BEGIN_NOFAIL; ARG_VAR 0; FAIL; L1:"},
      {"repeat a", "L1:; EXPR_BEGIN_REL L1; ARG_VAR 0; EXPR_END; JUMP_REL L1; L2:"},
  });
}

// break and next remove exactly the frames opened since the loop began.
TEST(WrencCodegen, BreakAndNextCountFrames) {
  check({
      {"while a do next",
       "L1:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; EXPR_END; EXPR_BEGIN_REL L1; EXPR_END; JUMP_REL L1; EXPR_END; "
       "JUMP_REL L1; L2:"},
      {"while next", "L1:; EXPR_BEGIN_NOFAIL; EXPR_END; JUMP_REL L1; EXPR_END; JUMP_REL L1; L2:"},
      {"every a do next", "EXPR_BEGIN_NOFAIL; ARG_VAR 0; DROP; EXPR_BEGIN_NOFAIL; EXPR_END; FAIL; EXPR_END; FAIL; L1:"},
      {"every next", "EXPR_BEGIN_NOFAIL; FAIL; FAIL; L1:"},
      {"repeat break", "L1:; EXPR_BEGIN_REL L1; EXPR_END; PUSH_NULL; JUMP_REL L2; EXPR_END; JUMP_REL L1; L2:"},
      {"while a do { b; if c then break d }",
       "L1:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; EXPR_END; EXPR_BEGIN_REL L1; EXPR_BEGIN_REL L2; ARG_VAR 1; EXPR_END; L2:; "
       "EXPR_BEGIN_NOFAIL; ARG_VAR 2; EXPR_END; EXPR_END; ARG_VAR 3; JUMP_REL L3; EXPR_END; JUMP_REL L1; L3:"},
      {"every a do every b do break break c",
       "EXPR_BEGIN_NOFAIL; ARG_VAR 0; DROP; EXPR_BEGIN_NOFAIL; EXPR_BEGIN_NOFAIL; ARG_VAR 1; DROP; "
       "EXPR_BEGIN_NOFAIL; EXPR_END; EXPR_END; EXPR_END; EXPR_END; ARG_VAR 2; JUMP_REL L1; JUMP_REL L2; EXPR_END; "
       "FAIL; L2:; EXPR_END; FAIL; L1:"},
      {"every a do (b \\ next)",
       "EXPR_BEGIN_NOFAIL; ARG_VAR 0; DROP; EXPR_BEGIN_NOFAIL; EXPR_END; FAIL; LIMIT; ARG_VAR 1; LIMIT_SUSPEND; "
       "EXPR_END; FAIL; L1:"},
      {"every a do ((if b then break) \\ 1)",
       "EXPR_BEGIN_NOFAIL; ARG_VAR 0; DROP; EXPR_BEGIN_NOFAIL; PUSH_ONE; LIMIT; EXPR_BEGIN_NOFAIL; ARG_VAR 1; "
       "EXPR_END; EXPR_END; EXPR_END; EXPR_END; PUSH_NULL; JUMP_REL L1; LIMIT_SUSPEND; EXPR_END; FAIL; L1:"},
      {"while case a of { next : b }",
       "L1:; EXPR_BEGIN_NOFAIL; EXPR_BEGIN_NOFAIL; PUSH_NULL; ARG_VAR 0; DEREF; EXPR_RETURN; EXPR_BEGIN_REL L2; "
       "CASE_VALUE; EXPR_END; EXPR_END; JUMP_REL L1; EQUIV; EXPR_END; DROP; ARG_VAR 1; JUMP_REL L3; L2:; FAIL; L3:; "
       "EXPR_END; JUMP_REL L1; L4:"},
      {"every a do suspend b do break",
       "EXPR_BEGIN_NOFAIL; ARG_VAR 0; DROP; EXPR_BEGIN_NOFAIL; EXPR_BEGIN_NOFAIL; ARG_VAR 1; PROC_SUSPEND; "
       "EXPR_BEGIN_NOFAIL; EXPR_END; EXPR_END; EXPR_END; EXPR_END; PUSH_NULL; JUMP_REL L1; EXPR_END; FAIL; EXPR_END; "
       "FAIL; L1:"},
      // The body of create has loops of its own, counted from its own first frame.
      {"every create while a do break",
       "EXPR_BEGIN_NOFAIL; CO_CREATE L1; JUMP_REL L2; L1:; EXPR_BEGIN_REL L3; L4:; EXPR_BEGIN_NOFAIL; ARG_VAR 0; "
       "EXPR_END; EXPR_BEGIN_REL L4; EXPR_END; PUSH_NULL; JUMP_REL L5; EXPR_END; JUMP_REL L4; L5:; CO_RETURN; FAIL; "
       "L3:; CO_FAIL; JUMP_REL L3; L2:; FAIL; L6:"},
  });
}

// "return a" needs a frame because a may fail, and the procedure then fails too; plain "return"
// pushes null, which cannot fail. After suspend, the closing FAIL resumes a for another result
// when the caller asks for one.
TEST(WrencCodegen, ReturnSuspendFailCreate) {
  // The code of create stands in line, so the creating procedure jumps over it to L2. Its own
  // frame leads to L3 when a has no more results. The jump back to L3 after CO_FAIL makes later
  // activations fail again instead of running on into the code after the expression.
  check({
      {"return a", "EXPR_BEGIN_REL L1; ARG_VAR 0; PROC_RETURN; L1:; PROC_FAIL"},
      {"return", "PUSH_NULL; PROC_RETURN"},
      {"fail", "PROC_FAIL"},
      {"suspend a", "EXPR_BEGIN_NOFAIL; ARG_VAR 0; PROC_SUSPEND; FAIL"},
      {"suspend a do b", "EXPR_BEGIN_NOFAIL; ARG_VAR 0; PROC_SUSPEND; EXPR_BEGIN_NOFAIL; ARG_VAR 1; EXPR_END; FAIL"},
      {"create a",
       "CO_CREATE L1; JUMP_REL L2; L1:; EXPR_BEGIN_REL L3; ARG_VAR 0; CO_RETURN; FAIL; L3:; CO_FAIL; "
       "JUMP_REL L3; L2:"},
  });
}

// The initial clause is guarded by ONCE, whose label is also the failure label of its statement.
// Success, failure and a skipped clause thus all continue at the same place.
TEST(WrencCodegen, InitialClauseStatementsAndEnd) {
  wrenc_test::Generated g =
      wrenc_test::generate("procedure main()\n  static n\n  initial n := 0\n  n +:= 1\n\n  ;\n  write(n)\nend\n");
  ASSERT_TRUE(g.ok) << testing::PrintToString(g.messages);
  // With true as second argument the listing adds the source line of marked instructions in
  // brackets. The final PROC_FAIL carries the line of "end".
  EXPECT_EQ(g.listing("main", true),
            "ONCE L1; EXPR_BEGIN_REL L1 [3]; PUSH_NULL; STATIC_VAR_N 0; PUSH_INT 0; ASSIGN [3]; EXPR_END; L1:; "
            "EXPR_BEGIN_REL L2 [4]; PUSH_NULL; STATIC_VAR_N 0; DUP_SLOT; PUSH_ONE; ADD [4]; ASSIGN [4]; EXPR_END; L2:; "
            "EXPR_BEGIN_REL L3 [7]; GLOBAL_VAR_N write; STATIC_VAR_N 0; CALL 1 [7]; EXPR_END; L3:; PROC_FAIL [8]");
  // An empty body is still left by failing.
  EXPECT_EQ(wrenc_test::generate("procedure main() end").listing("main"), "PROC_FAIL");
}

// Each marked instruction carries the line of its own token.
TEST(WrencCodegen, LineMarks) {
  wrenc_test::Generated g = wrenc_test::generate(
      "record r(f)\n"
      "procedure main(a)\n"
      "  a[1]\n"
      "  a +\n"
      "  [1] \\\n"
      "  2\n"
      "  a .\n"
      "  f\n"
      "  case a of {\n"
      "    1 :\n"
      "    2 }\n"
      "  every 1 to\n"
      "   2\n"
      "  &pos ?\n"
      "  @a\n"
      "  create\n"
      "  a\n"
      "  return (\n"
      "  a)\n"
      "  a(\n"
      "  1)\n"
      "end\n");
  ASSERT_TRUE(g.ok) << testing::PrintToString(g.messages);
  EXPECT_EQ(g.listing("main", true),
            "EXPR_BEGIN_REL L1 [3]; PUSH_NULL; ARG_VAR 0; PUSH_ONE; SUBSCRIPT [3]; EXPR_END; L1:; "
            "EXPR_BEGIN_REL L2 [4]; PUSH_NULL; ARG_VAR 0; PUSH_INT 2; LIMIT [5]; PUSH_NULL; PUSH_ONE; MAKE_LIST 1 [5]; "
            "LIMIT_SUSPEND; ADD [4]; EXPR_END; L2:; "
            "EXPR_BEGIN_REL L3 [7]; PUSH_NULL; ARG_VAR 0; FIELD 0 [7]; EXPR_END; L3:; "
            "EXPR_BEGIN_REL L4 [9]; EXPR_BEGIN_NOFAIL; PUSH_NULL; ARG_VAR 0; DEREF [9]; EXPR_RETURN; "
            "EXPR_BEGIN_REL L5; CASE_VALUE; PUSH_ONE; EQUIV [10]; EXPR_END; DROP; PUSH_INT 2; JUMP_REL L6; L5:; FAIL; "
            "L6:; EXPR_END; L4:; "
            "EXPR_BEGIN_REL L7 [12]; EXPR_BEGIN_NOFAIL; PUSH_NULL; PUSH_ONE; PUSH_INT 2; PUSH_ONE; TO_BY [12]; FAIL; "
            "L8:; EXPR_END; L7:; "
            "EXPR_BEGIN_REL L9 [14]; KEYWORD 25 [14]; SCAN_BEGIN [14]; PUSH_NULL; ARG_VAR 0; CO_ACTIVATE [15]; "
            "SCAN_END [14]; EXPR_END; L9:; "
            "EXPR_BEGIN_REL L10 [16]; CO_CREATE L11 [16]; JUMP_REL L12; L11:; EXPR_BEGIN_REL L13; ARG_VAR 0; "
            "CO_RETURN [16]; FAIL; L13:; CO_FAIL [16]; JUMP_REL L13; L12:; EXPR_END; L10:; "
            "EXPR_BEGIN_REL L14 [18]; EXPR_BEGIN_REL L15; ARG_VAR 0; PROC_RETURN [18]; L15:; PROC_FAIL [18]; "
            "EXPR_END; L14:; "
            "EXPR_BEGIN_REL L16 [20]; ARG_VAR 0; PUSH_ONE; CALL 1 [20]; EXPR_END; L16:; PROC_FAIL [22]");
}

// Uses the same names in different roles. write is a built-in but is declared global here, so it
// resolves to the program's global 2. upto is the built-in in main and a parameter in p, where the
// parameter wins.
TEST(WrencCodegen, NamesResolveInOrder) {
  // Procedures are numbered before declared globals: main is 0, and write and g are 2 and 3
  // although their declaration comes first.
  wrenc_test::Generated g = wrenc_test::generate(
      "global write, g\n"
      "procedure main(a, L[])\n"
      "  local b\n"
      "  static s\n"
      "  every a | L | b | s | main | write | g | upto | tab | u | v | u\n"
      "end\n"
      "procedure p(upto)\n"
      "  static t, s2\n"
      "  upto | t | s2 | tab\n"
      "end\n");
  ASSERT_TRUE(g.ok) << testing::PrintToString(g.messages);
  // Parameters, locals, statics; program names; built-ins; undeclared names
  // become locals after the declared ones.
  std::string alternatives;
  // In the order of the alternatives in the source. The declared local b holds slot 0, so the
  // undeclared u and v get 1 and 2.
  for (const char* op : {"ARG_VAR 0", "ARG_VAR 1", "LOCAL_VAR 0", "STATIC_VAR_N 0", "GLOBAL_VAR_N 0", "GLOBAL_VAR_N 2",
                         "GLOBAL_VAR_N 3", "GLOBAL_VAR_N upto", "GLOBAL_VAR_N tab", "LOCAL_VAR 1", "LOCAL_VAR 2"})
    alternatives += std::string(op) + "|";
  std::string main = g.listing("main");
  std::string operands;
  // Collects the variable instructions and skips the frames and jumps of the alternation around
  // them. The step past each match keeps find from returning it again.
  for (size_t at = 0; (at = main.find("_VAR", at)) != std::string::npos; ++at) {
    // Goes back to the separator before the instruction. One is always there, since the listing
    // opens with EXPR_BEGIN_REL.
    size_t start = main.rfind("; ", at) + 2;
    operands += main.substr(start, main.find(';', at) - start) + "|";
  }
  // The extra LOCAL_VAR 1 is the second u, which must reuse the slot of the first.
  EXPECT_EQ(operands, alternatives + "LOCAL_VAR 1|");
  std::string p = g.listing("p");
  // Statics are numbered through the whole program: s in main has 0, so t and s2 are 1 and 2.
  EXPECT_EQ(p,
            "EXPR_BEGIN_REL L1; EXPR_BEGIN_REL L2; ARG_VAR 0; EXPR_SUSPEND; JUMP_REL L3; L2:; EXPR_BEGIN_REL L4; "
            "STATIC_VAR_N 1; EXPR_SUSPEND; JUMP_REL L5; L4:; EXPR_BEGIN_REL L6; STATIC_VAR_N 2; EXPR_SUSPEND; "
            "JUMP_REL L7; L6:; GLOBAL_VAR_N tab; L3:; L5:; L7:; EXPR_END; L1:; PROC_FAIL");
  // u is listed once although it is used twice; the order is that of first use.
  ASSERT_EQ(g.code.procedures[0].undeclared.size(), 2u);
  EXPECT_EQ(g.code.procedures[0].undeclared[0].text, "u");
  EXPECT_EQ(g.code.procedures[0].undeclared[1].text, "v");
}

}  // namespace
