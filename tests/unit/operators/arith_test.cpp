/*
 * Runs the arithmetic operators on tables of operands and checks the result, the error converted
 * to failure, or the report that ends the program. Operands lie in argument slots from 1 up, and
 * the operator leaves its result in slot 0 and returns a code for value or failure. Real
 * arithmetic also depends on the processor's exception flags and on fpe_handler_installed, which
 * are shared, so some tests set or clear them first. The last test calls the integer power routine
 * directly.
 */
#include <cfloat>
#include <climits>

#include "operator_fixture.h"
#include "operators/operators.h"

namespace {

// The text in what labels a failing case and takes no part in the calculation.
struct Case {
  const char* what;
  Operator op;
  std::vector<Val> operands;
  Val result;
};

class Arithmetic : public OperatorTest {};

// Integer division drops the fraction towards zero, so -7 / 2 is -3, and a remainder takes the
// sign of the left operand: -7 % 3 is -1 and 7 % -3 is 1. Strings and csets are converted first,
// and a cset is read in character order, so "43" counts as 34. One real operand makes the result
// real. An integer raised to a negative integer gives 0, even for base 1. Products come close to
// the limit: 46341 * 46340 is 2147441940, which still fits.
TEST_F(Arithmetic, Results) {
  const Case cases[] = {
      {"1 + 2", op_add, {I(1), I(2)}, I(3)},
      {"1 + 2.0", op_add, {I(1), R(2.0)}, R(3.0)},
      {"\"1\" + \"2.0\"", op_add, {S("1"), S("2.0")}, R(3.0)},
      {"cset of 3 and 4 plus 1", op_add, {C("43"), I(1)}, I(35)},
      {"-2147483647 - 1", op_subtract, {I(-2147483647), I(1)}, I(INT_MIN)},
      {"2.5 - 1", op_subtract, {R(2.5), I(1)}, R(1.5)},
      {"\"3\" * \"4\"", op_multiply, {S("3"), S("4")}, I(12)},
      {"46341 * 46340", op_multiply, {I(46341), I(46340)}, I(2147441940)},
      {"-65536 * 32768", op_multiply, {I(-65536), I(32768)}, I(INT_MIN)},
      {"-7 / 2", op_divide, {I(-7), I(2)}, I(-3)},
      {"7 / -2", op_divide, {I(7), I(-2)}, I(-3)},
      {"\"10\" / \"4\"", op_divide, {S("10"), S("4")}, I(2)},
      {"\"10\" / \"4.0\"", op_divide, {S("10"), S("4.0")}, R(2.5)},
      {"-2147483648 / 1", op_divide, {I(INT_MIN), I(1)}, I(INT_MIN)},
      {"-7 % 3", op_remainder, {I(-7), I(3)}, I(-1)},
      {"7 % -3", op_remainder, {I(7), I(-3)}, I(1)},
      {"-5 % 3", op_remainder, {I(-5), I(3)}, I(-2)},
      {"5 % -3", op_remainder, {I(5), I(-3)}, I(2)},
      {"-2147483648 % -1", op_remainder, {I(INT_MIN), I(-1)}, I(0)},
      {"7.5 % 2", op_remainder, {R(7.5), I(2)}, R(1.5)},
      {"-7.5 % 2", op_remainder, {R(-7.5), I(2)}, R(-1.5)},
      {"-5.5 % 2", op_remainder, {R(-5.5), I(2)}, R(-1.5)},
      {"100000.5 % 1", op_remainder, {R(100000.5), I(1)}, R(0.5)},
      {"7.5 % -2", op_remainder, {R(7.5), I(-2)}, R(1.5)},
      {"0 ^ 1", op_power, {I(0), I(1)}, I(0)},
      {"5 ^ 0", op_power, {I(5), I(0)}, I(1)},
      {"2 ^ 10", op_power, {I(2), I(10)}, I(1024)},
      {"-3 ^ 3", op_power, {I(-3), I(3)}, I(-27)},
      {"-2 ^ 31", op_power, {I(-2), I(31)}, I(INT_MIN)},
      {"46340 ^ 2", op_power, {I(46340), I(2)}, I(2147395600)},
      {"2 ^ -1", op_power, {I(2), I(-1)}, I(0)},
      {"1 ^ -1", op_power, {I(1), I(-1)}, I(0)},
      {"-1 ^ -2", op_power, {I(-1), I(-2)}, I(0)},
      {"-2.0 ^ 3", op_power, {R(-2.0), I(3)}, R(-8.0)},
      {"-2.0 ^ 2", op_power, {R(-2.0), I(2)}, R(4.0)},
      {"4 ^ 0.5", op_power, {I(4), R(0.5)}, R(2.0)},
      {"2.0 ^ -2", op_power, {R(2.0), I(-2)}, R(0.25)},
      // The power function's range errors are no run-time errors, and keep
      // infinities and denormals out of the values.
      {"10.0 ^ 400", op_power, {R(10.0), I(400)}, R(DBL_MAX)},
      {"-10.0 ^ 401", op_power, {R(-10.0), I(401)}, R(-DBL_MAX)},
      {"10.0 ^ -320", op_power, {R(10.0), I(-320)}, R(0.0)},
      {"-5", op_negate, {I(5)}, I(-5)},
      {"-(-2147483647)", op_negate, {I(-2147483647)}, I(2147483647)},
      {"-\"2.5\"", op_negate, {S("2.5")}, R(-2.5)},
      {"-0.0 (positive zero)", op_negate, {R(0.0)}, R(0.0)},
      {"-(-0.0)", op_negate, {R(-0.0)}, R(0.0)},
      {"+\"12\"", op_numeric, {S("12")}, I(12)},
      {"+\" 1e2 \"", op_numeric, {S(" 1e2 ")}, R(100.0)},
      {"+cset of 1, 2", op_numeric, {C("21")}, I(12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(call(c.op, c.operands), RC_VALUE);
    EXPECT_TRUE(holds(args()[0], c.result));
  }
}

TEST_F(Arithmetic, UnaryPlusMakesANewReal) {
  set_args({R(2.5)});
  // Copied before the call because the value of a real is the address of its Block. The result
  // must hold the same number at a different address.
  Descriptor operand = args()[1];
  ASSERT_EQ(op_numeric(args()), RC_VALUE);
  EXPECT_TRUE(holds(args()[0], R(2.5)));
  EXPECT_NE(args()[0].value, operand.value);
}

// Errors that &error converts to failure, with their offending values
// (slot 0: none).
struct ErrorCase {
  const char* what;
  Operator op;
  std::vector<Val> operands;
  int error;
  int slot;
};

TEST_F(Arithmetic, ConvertibleErrors) {
  // With two bad operands the left one is reported. A zero divisor gives 201 or 202 with its value
  // when both operands are integers, but -204 without a value once one is real. For a negative
  // base the type of the exponent decides: -2.0 ^ 2 is 4.0 above, while -2.0 ^ 2.0 fails with
  // -206. Negating the smallest integer fails here with 203, although the same number ends the
  // program when addition overflows.
  const ErrorCase cases[] = {
      {"\"abc\" + 1", op_add, {S("abc"), I(1)}, 102, 1},
      {"1 - \"abc\"", op_subtract, {I(1), S("abc")}, 102, 2},
      {"left operand first", op_multiply, {S("x"), S("y")}, 102, 1},
      {"-\"\"", op_negate, {S("")}, 102, 1},
      {"+\"1 2\"", op_numeric, {S("1 2")}, 102, 1},
      {"7 / 0", op_divide, {I(7), I(0)}, 201, 2},
      {"7 % 0", op_remainder, {I(7), I(0)}, 202, 2},
      {"7.0 / 0", op_divide, {R(7.0), I(0)}, -204, 0},
      {"7 / 0.0", op_divide, {I(7), R(0.0)}, -204, 0},
      {"7 / -0.0", op_divide, {I(7), R(-0.0)}, -204, 0},
      {"7.5 % 0.0", op_remainder, {R(7.5), R(0.0)}, -204, 0},
      {"0 ^ 0", op_power, {I(0), I(0)}, -204, 0},
      {"0 ^ -1", op_power, {I(0), I(-1)}, -204, 0},
      {"0.0 ^ 0", op_power, {R(0.0), I(0)}, -204, 0},
      {"0 ^ -0.5", op_power, {I(0), R(-0.5)}, -204, 0},
      {"-2.0 ^ 2.0", op_power, {R(-2.0), R(2.0)}, -206, 0},
      {"-8 ^ \"0.5\"", op_power, {I(-8), S("0.5")}, -206, 0},
      {"-(-2147483648)", op_negate, {I(INT_MIN)}, 203, 1},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    set_args(c.operands);
    // Taken before the call, so that the comparison uses the operand as it was passed. For slot 0
    // the copy is not used.
    Descriptor offending = args()[c.slot];
    ASSERT_EQ(c.op(args()), RC_FAIL);
    EXPECT_TRUE(reported(c.error, c.slot ? &offending : nullptr));
  }
}

// The value reported is the string the cset was converted to, with its members in character order,
// not the cset itself.
TEST_F(Arithmetic, NonNumericCsetShowsAsItsString) {
  ASSERT_EQ(call(op_add, {C("ba"), I(1)}), RC_FAIL);
  EXPECT_EQ(error_number, 102);
  EXPECT_TRUE(holds(error_value, S("ab")));
}

// Overflow ends the program even while errors are converted to failure.
struct FatalCase {
  const char* what;
  Operator op;
  std::vector<Val> operands;
  const char* report;
};

TEST_F(Arithmetic, FatalErrors) {
  // The integer cases lie just past the range: 65536 * 32768 is 2147483648, one too many, and
  // 46341 ^ 2 is 2147488281. The product 65535 * 65537 is 4294967295, whose low 32 bits alone
  // would pass for -1, so looking at the truncated result is not enough. For reals, both too large
  // a result and one too small, such as 1e-400, give 204.
  const FatalCase cases[] = {
      {"2147483647 + 1", op_add, {I(INT_MAX), I(1)}, "Run-time error 203\n.*integer overflow\n"},
      {"-2147483648 - 1", op_subtract, {I(INT_MIN), I(1)}, "Run-time error 203\n"},
      {"65536 * 32768", op_multiply, {I(65536), I(32768)}, "Run-time error 203\n"},
      {"65535 * 65537", op_multiply, {I(65535), I(65537)}, "Run-time error 203\n"},
      {"-2147483648 / -1", op_divide, {I(INT_MIN), I(-1)}, "Run-time error 203\n"},
      {"2 ^ 31", op_power, {I(2), I(31)}, "Run-time error 203\n"},
      {"46341 ^ 2", op_power, {I(46341), I(2)}, "Run-time error 203\n"},
      {"1e300 * 1e300",
       op_multiply,
       {R(1e300), R(1e300)},
       "Run-time error 204\n.*real overflow, underflow, or division by zero\n"},
      {"1e-200 * 1e-200", op_multiply, {R(1e-200), R(1e-200)}, "Run-time error 204\n"},
      {"1e308 + 1e308", op_add, {R(1e308), R(1e308)}, "Run-time error 204\n"},
      {"-1e308 - 1e308", op_subtract, {R(-1e308), R(1e308)}, "Run-time error 204\n"},
      {"1e300 / 1e-300", op_divide, {R(1e300), R(1e-300)}, "Run-time error 204\n"},
      {"1e300 % 1e-300", op_remainder, {R(1e300), R(1e-300)}, "Run-time error 204\n"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in a child process, because the operator does not return from these errors.
    EXPECT_EXIT(call(c.op, c.operands), ::testing::ExitedWithCode(1), c.report);
  }
}

TEST_F(Arithmetic, PowerLeavesNoFlagsBehind) {
  // Its underflow (and the denormal it computed) must not trap the next operation.
  ASSERT_EQ(call(op_power, {R(10.0), I(-320)}), RC_VALUE);
  ASSERT_EQ(call(op_add, {R(1.0), R(1.0)}), RC_VALUE);
  EXPECT_TRUE(holds(args()[0], R(2.0)));
}

// Run in a child process: the block region stays full.
TEST_F(Arithmetic, NoSpaceForTheRealResult) {
  auto fill_and_add = [] {
    set_image_limit(program_break());  // no region growth
    set_args({I(1), S("2.5"), L()});
    // Covers slots 0 to 3, so that the Block stored in slot 3 below counts as in use when the
    // operator looks for space.
    root_slot_count = 4;
    // A live element Block takes all but less than a RealBlock's bytes.
    uint32_t slots = (block_region.free_space() - LIST_ELEM_FIXED) / 8;
    // The slot count was rounded down, so fewer than 8 bytes stay free, too few for a Block with a
    // double in it. Status 2 tells a failed preparation from a wrong outcome, which exits with 1.
    if (reserve_block(list_elem_block_bytes(slots)) != ST_OK) std::_Exit(2);
    args()[3] = Descriptor::of_block(TypeListElem, alloc_list_elem(slots, 0, 0));
    int16_t rc = op_add(args());
    // Leaves at once, with 0 just when the addition failed with the error for missing block space.
    std::_Exit(rc == RC_FAIL && error_number == -307 ? 0 : 1);
  };
  EXPECT_EXIT(fill_and_add(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Arithmetic, WithoutTheHandlerTheRealResultStands) {
  // The same product ends the program in FatalErrors; with this flag off the operator returns
  // infinity as its value.
  fpe_handler_installed = false;
  ASSERT_EQ(call(op_multiply, {R(1e300), R(1e300)}), RC_VALUE);
  EXPECT_TRUE(std::isinf(args()[0].block<RealBlock>()->value));
}

TEST(FloatingPointCheck, InexactIsNoError) {
  fpe_clear();
  fpe_handler_installed = true;
  // Being volatile, the operand is read at run time, so the division is really carried out and
  // raises the inexact flag. One third has no exact binary form, and that alone must not count as
  // an error.
  volatile double third = 1.0;
  EXPECT_DOUBLE_EQ(fpe_checked(third, 3.0, [](double x, double y) { return x / y; }), 1.0 / 3.0);
  // This test has no fixture to restore the setting, so it does so itself.
  fpe_handler_installed = false;
}

// A flag left by earlier code (a comparison of a denormal) is not the
// next operation's error.
TEST_F(Arithmetic, AnEarlierFlagIsNotTheOperationsError) {
  fpe_handler_installed = true;
  fpe_clear();
  // Raises the flag by hand just before the addition. Since 1.5 + 1.0 is exact, an error reported
  // now could come from nothing but this old flag.
  feraiseexcept(FE_UNDERFLOW);
  ASSERT_EQ(call(op_add, {R(1.5), R(1.0)}), RC_VALUE);
  const double sum = args()[0].block<RealBlock>()->value;
  EXPECT_EQ(sum, 2.5);
  // The old flag must also be gone afterwards, or it would wait for a later check.
  EXPECT_FALSE(fpe_raised());
}

TEST(IntegerPower, SquaresOnlyWhatItNeeds) {
  // The last squaring of the base would overflow although the result fits.
  word_t p = 0;
  // Exponent 1 needs no squaring, and 46341 squared would be 2147488281, out of range. In the same
  // way 3 ^ 19 multiplies the powers 1, 2 and 16 of the base, and going on to 3 ^ 32 would
  // overflow although the result, 1162261467, fits.
  ASSERT_TRUE(int_power(46341, 1, &p));
  EXPECT_EQ(p, 46341);
  ASSERT_TRUE(int_power(-1, 2147483647, &p));
  EXPECT_EQ(p, -1);
  ASSERT_TRUE(int_power(3, 19, &p));
  EXPECT_EQ(p, 1162261467);
}

}  // namespace
