/*
 * Runs the comparison and concatenation operators through the argument array the fixture keeps
 * rooted: operands go in from slot 1, the result comes back in slot 0, and the return code tells a
 * value from failure. Table rows mostly go through a helper that compares contents. Tests that
 * care which operand comes back, or which one was at fault, place the operands themselves, so they
 * can copy a Descriptor between building the operands and calling the operator.
 */
#include "operator_fixture.h"

namespace {

// A comparison that holds produces its right operand converted to the
// family's type; one that does not hold fails.
struct Case {
  const char* what;
  Operator op;
  Val left, right;
  bool holds;
  // Read only when the comparison holds; rows that fail carry a filler value here.
  Val result;
};

class Comparison : public OperatorTest {
 protected:
  // A failed ASSERT returns from this function only, so the calling loop still runs its remaining
  // rows; the trace names the row at fault.
  static void check(const Case& c) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(call(c.op, {c.left, c.right}), c.holds ? RC_VALUE : RC_FAIL);
    if (c.holds) {
      EXPECT_TRUE(holds(args()[0], c.result));
    }
  }
};

TEST_F(Comparison, Numeric) {
  // The expected kind matters as much as the value, because holds() tells integer 2 from real 2.0.
  // One real operand makes the pair real, so 1.5 < 2 gives 2.0, while two integer-like strings
  // compare as integers: "3" < "12" gives 12. The row with -1 needs a signed comparison; as an
  // unsigned word -1 would be the larger operand.
  const Case cases[] = {
      {"1 < 2", op_num_lt, I(1), I(2), true, I(2)},
      {"1 < 2.5", op_num_lt, I(1), R(2.5), true, R(2.5)},
      {"1.5 < 2", op_num_lt, R(1.5), I(2), true, R(2.0)},
      {"\"1\" = 1.0", op_num_eq, S("1"), R(1.0), true, R(1.0)},
      {"\"3\" < \"12\"", op_num_lt, S("3"), S("12"), true, I(12)},
      {"2 = 2.0", op_num_eq, I(2), R(2.0), true, R(2.0)},
      {"2 ~= 2.0", op_num_ne, I(2), R(2.0), false, I(0)},
      {"2 ~= 3", op_num_ne, I(2), I(3), true, I(3)},
      {"2 < 2", op_num_lt, I(2), I(2), false, I(0)},
      {"2 <= 2", op_num_le, I(2), I(2), true, I(2)},
      {"3 <= 2", op_num_le, I(3), I(2), false, I(0)},
      {"3 > 2", op_num_gt, I(3), I(2), true, I(2)},
      {"2 > 3", op_num_gt, I(2), I(3), false, I(0)},
      {"2 >= 2", op_num_ge, I(2), I(2), true, I(2)},
      {"-1 >= 2147483647", op_num_ge, I(-1), I(2147483647), false, I(0)},
      {"cset of 4 > 3", op_num_gt, C("4"), I(3), true, I(3)},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Comparison, Lexical) {
  // Characters decide before length: "3" is not below "12" because '3' (51) follows '1' (49), but
  // "ab" precedes "abc" as its prefix. Characters compare as unsigned bytes; as a signed char,
  // code 233 would be -23 and sort below "z" (122). A cset converts to its members in code order,
  // so C("ba") reads "ab".
  const Case cases[] = {
      {"\"\" == \"\"", op_str_eq, S(""), S(""), true, S("")},
      {"\"a\" << \"\"", op_str_lt, S("a"), S(""), false, S("")},
      {"\"\" << \"a\"", op_str_lt, S(""), S("a"), true, S("a")},
      {"\"a\" << \"b\"", op_str_lt, S("a"), S("b"), true, S("b")},
      {"\"3\" << \"12\"", op_str_lt, S("3"), S("12"), false, S("")},
      {"5 << \"abc\"", op_str_lt, I(5), S("abc"), true, S("abc")},
      {"\"ab\" == \"abc\"", op_str_eq, S("ab"), S("abc"), false, S("")},
      {"\"ab\" ~== \"abc\"", op_str_ne, S("ab"), S("abc"), true, S("abc")},
      {"\"ab\" ~== \"ab\"", op_str_ne, S("ab"), S("ab"), false, S("")},
      {"\"ab\" <<= \"ab\"", op_str_le, S("ab"), S("ab"), true, S("ab")},
      {"\"b\" <<= \"ab\"", op_str_le, S("b"), S("ab"), false, S("")},
      {"\"b\" >> \"ab\"", op_str_gt, S("b"), S("ab"), true, S("ab")},
      {"\"Z\" >> \"a\"", op_str_gt, S("Z"), S("a"), false, S("")},
      {"code 233 >> \"z\"", op_str_gt, S("\xe9"), S("z"), true, S("z")},
      {"\"ab\" >>= \"abc\"", op_str_ge, S("ab"), S("abc"), false, S("")},
      {"\"abc\" >>= \"abc\"", op_str_ge, S("abc"), S("abc"), true, S("abc")},
      {"cset >>= \"ab\"", op_str_ge, C("ba"), S("ab"), true, S("ab")},
      {"1.5 == \"1.5\"", op_str_eq, R(1.5), S("1.5"), true, S("1.5")},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Comparison, LexicalResultIsTheRightOperandOrACopyOfItsText) {
  // Already a string: the very same Descriptor.
  set_args({S("abc"), S("abc")});
  Descriptor right = args()[2];
  ASSERT_EQ(op_str_eq(args()), RC_VALUE);
  EXPECT_EQ(args()[0], right);

  set_args({I(12), S("12")});
  // Only the left operand needs converting here, so the right one must still come back as it was.
  right = args()[2];
  ASSERT_EQ(op_str_eq(args()), RC_VALUE);
  EXPECT_EQ(args()[0], right);

  // Converted: the text is copied out of the conversion buffer into the
  // string region.
  ASSERT_EQ(call(op_str_eq, {I(12), I(12)}), RC_VALUE);
  EXPECT_TRUE(holds(args()[0], S("12")));
  // Fixture holds() compares contents; the region's holds() asks whether the address lies inside
  // it.
  EXPECT_TRUE(string_region.holds(args()[0].chars()));
}

TEST_F(Comparison, Equivalence) {
  const Case cases[] = {
      {"1 === 1", op_equiv, I(1), I(1), true, I(1)},
      {"1 === 1.0", op_equiv, I(1), R(1.0), false, I(0)},
      {"\"1\" === 1", op_equiv, S("1"), I(1), false, I(0)},
      {"2 === 2.0", op_equiv, I(2), R(2.0), false, I(0)},
      {"1.0 === 1.0 in two Blocks", op_equiv, R(1.0), R(1.0), true, R(1.0)},
      {"\"ab\" === \"ab\" in two places", op_equiv, S("ab"), S("ab"), true, S("ab")},
      {"1 ~=== 1.0", op_not_equiv, I(1), R(1.0), true, R(1.0)},
      {"1 ~=== 1", op_not_equiv, I(1), I(1), false, I(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_args({c.left, c.right});
    // Stricter than the row's result field, which this loop ignores: an equal real in a new Block
    // would satisfy holds() but not this comparison.
    Descriptor right = args()[2];
    ASSERT_EQ(c.op(args()), c.holds ? RC_VALUE : RC_FAIL);
    if (c.holds) {
      EXPECT_EQ(args()[0], right);  // unchanged, not converted
    }
  }
}

TEST_F(Comparison, OperandErrors) {
  // Offending value: the operand that does not convert, the left one first.
  const struct {
    const char* what;
    Operator op;
    Val left, right;
    // The slot indexes args(), so 1 is the left operand and 2 the right.
    int error, slot;
  } cases[] = {
      {"\"x\" < 1", op_num_lt, S("x"), I(1), 102, 1},       {"1 >= \"x\"", op_num_ge, I(1), S("x"), 102, 2},
      {"\"x\" = \"y\"", op_num_eq, S("x"), S("y"), 102, 1}, {"[] == \"a\"", op_str_eq, L(), S("a"), 103, 1},
      {"\"a\" >> []", op_str_gt, S("a"), L(), 103, 2},      {"[] || \"a\"", op_concat, L(), S("a"), 103, 1},
      {"\"a\" || []", op_concat, S("a"), L(), 103, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_args({c.left, c.right});
    Descriptor offending = args()[c.slot];
    ASSERT_EQ(c.op(args()), RC_FAIL);
    // RC_FAIL is also what a comparison that does not hold returns, so the recorded error number
    // and value are what show that a conversion failed.
    EXPECT_TRUE(reported(c.error, &offending));
  }
}

class Concatenation : public OperatorTest {};

TEST_F(Concatenation, ConvertsBothOperands) {
  const struct {
    const char* what;
    Val left, right;
    const char* result;
  } cases[] = {
      {"\"ab\" || \"\"", S("ab"), S(""), "ab"},  {"\"\" || \"ab\"", S(""), S("ab"), "ab"},
      {"\"\" || \"\"", S(""), S(""), ""},        {"1 || 2", I(1), I(2), "12"},
      {"cset || \"c\"", C("ba"), S("c"), "abc"}, {"2.5 || \"x\"", R(2.5), S("x"), "2.5x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(call(op_concat, {c.left, c.right}), RC_VALUE);
    EXPECT_TRUE(holds(args()[0], S(c.result)));
  }
}

TEST_F(Concatenation, AppendsInPlaceWhenTheLeftOperandEndsTheRegion) {
  // The integer needs no string space, so "abc" ends the region.
  ASSERT_EQ(call(op_concat, {S("abc"), I(12)}), RC_VALUE);
  EXPECT_EQ(args()[0].chars(), args()[1].chars());
  // Three characters of "abc" plus the two digits of 12, counted from where the left operand
  // starts.
  EXPECT_EQ(string_region.free, args()[0].chars() + 5);
  EXPECT_TRUE(holds(args()[0], S("abc12")));

  // "d" was made just after "abc" and ends the region: nothing is copied.
  ASSERT_EQ(call(op_concat, {S("abc"), S("d")}), RC_VALUE);
  addr_t free_before = string_region.free;
  EXPECT_EQ(args()[0].chars(), args()[1].chars());
  EXPECT_EQ(string_region.free, free_before);
  EXPECT_TRUE(holds(args()[0], S("abcd")));
  // The left operand shares its bytes with the result but keeps its own length of 3.
  EXPECT_TRUE(holds(args()[1], S("abc")));

  // A converted left operand lies outside the region: both are copied.
  ASSERT_EQ(call(op_concat, {R(2.5), S("x")}), RC_VALUE);
  EXPECT_NE(args()[0].chars(), args()[2].chars());
  EXPECT_TRUE(holds(args()[0], S("2.5x")));
  EXPECT_TRUE(holds(args()[2], S("x")));
}

// Run in a child process: the string region stays full.
TEST_F(Concatenation, NoSpaceForTheResult) {
  auto fill_and_concat = [] {
    set_image_limit(program_break());  // no region growth
    // The third operand only makes slot 3 a counted root, to be overwritten below; integers take
    // no string space, so they leave the measurement of the region alone.
    set_args({I(1), I(2), I(0)});
    uint32_t rest = string_region.free_space();
    // Exit code 2 marks a setup that could not fill the region, 1 a wrong outcome from the
    // operator.
    if (reserve_string(rest) != ST_OK) std::_Exit(2);
    args()[3] = Descriptor::of_string(rest, alloc_string(nullptr, rest));  // live, so a collection frees nothing
    int16_t rc = op_concat(args());
    std::_Exit(rc == RC_FAIL && error_number == -306 ? 0 : 1);
  };
  EXPECT_EXIT(fill_and_concat(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
