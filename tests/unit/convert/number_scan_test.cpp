/*
 * Tests scan_number, which reads a whole NUL-terminated text as an integer, a real or a radix
 * literal, or refuses it. Tables of cases go through check, which compares the returned status and
 * then the member of NumericValue that the status selects. Separate tests look at signs of zero,
 * extreme exponents, long digit strings and the limits of the radix form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "convert/convert.h"

namespace {
struct ScanCase {
  std::string text;
  int16_t status;
  // A double holds every 32-bit integer exactly, so one field serves both kinds of result.
  double value;  // the integer or the real
};

void check(const ScanCase& c) {
  SCOPED_TRACE("scanning <" + c.text + ">");
  NumericValue v;
  // Starts from a value no case expects, so a scan that reports success without storing a result
  // is noticed.
  v.integer = 12345;
  int16_t status = scan_number(c.text.c_str(), &v);
  ASSERT_EQ(status, c.status);
  if (status == TypeInteger) {
    EXPECT_EQ(v.integer, static_cast<word_t>(c.value));
  } else if (status == TypeReal) {
    EXPECT_EQ(v.real, c.value);
    EXPECT_FALSE(std::signbit(v.real));  // no negative zero, and no case here is negative and nonzero
  }
}
}  // namespace

TEST(ScanNumber, Integers) {
  const ScanCase cases[] = {
      {"12", TypeInteger, 12},
      {" -7 ", TypeInteger, -7},
      {"+5", TypeInteger, 5},
      {"  12  ", TypeInteger, 12},
      {"\t\n\v\f\r12\r", TypeInteger, 12},
      {"007", TypeInteger, 7},
      {"-0", TypeInteger, 0},
      {"2147483647", TypeInteger, 2147483647.0},
      {"-2147483648", TypeInteger, -2147483648.0},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScanNumber, Reals) {
  const ScanCase cases[] = {
      {"3.", TypeReal, 3.0},
      {"3.0", TypeReal, 3.0},
      {".5", TypeReal, 0.5},
      {"1e3", TypeReal, 1000.0},
      {"1E+3", TypeReal, 1000.0},
      {"25e-1", TypeReal, 2.5},
      {"0.1", TypeReal, 0.1},
      {"2147483647.0", TypeReal, 2147483647.0},
      {"2147483648", TypeReal, 2147483648.0},  // beyond the integer range: a real
      {"1e-400", TypeReal, 0.0},
      {"0e-999", TypeReal, 0.0},  // the bounds apply to a zero mantissa too
  };
  for (const auto& c : cases) check(c);
}

TEST(ScanNumber, NegativeRealsAndZero) {
  NumericValue v;
  ASSERT_EQ(scan_number("-0.0", &v), TypeReal);
  EXPECT_EQ(v.real, 0.0);
  // -0.0 compares equal to 0.0, so the sign bit has to be checked by itself.
  EXPECT_FALSE(std::signbit(v.real));
  ASSERT_EQ(scan_number("-2.5e2", &v), TypeReal);
  EXPECT_EQ(v.real, -250.0);
}

TEST(ScanNumber, ExtremesWithinTheBounds) {
  // Powers of five beyond 5^22 are rounded, so these are close, not exact.
  NumericValue v;
  ASSERT_EQ(scan_number("1e308", &v), TypeReal);
  EXPECT_DOUBLE_EQ(v.real, 1e308);
  ASSERT_EQ(scan_number("1.5e-300", &v), TypeReal);
  EXPECT_DOUBLE_EQ(v.real, 1.5e-300);
  ASSERT_EQ(scan_number("1e-308", &v), TypeReal);  // below the normal range: an underflow
  EXPECT_EQ(v.real, 0.0);
}

TEST(ScanNumber, NotNumeric) {
  // Blanks may surround a number but not split it or follow its sign. 0e999 fails although its
  // value would be zero, because the exponent is judged without regard to the mantissa; 2e308 has
  // an exponent that 1e308 is allowed, but exceeds the largest double.
  for (const char* s : {"",    " ",    ".",     "+",  "-",     "- 5",   "5 5",   "1 2",   "12x",  "1e",
                        "1e+", "0x10", "1.5r3", "e5", "1e309", "0e999", "2e308", "1.2.3", "\xe9", "5\xa0"}) {
    NumericValue v;
    EXPECT_EQ(scan_number(s, &v), CV_FAIL) << "<" << s << ">";
  }
}

TEST(ScanNumber, StopsAtTheFirstNul) {
  const char text[] = "12\0ab";
  NumericValue v;
  ASSERT_EQ(scan_number(text, &v), TypeInteger);
  EXPECT_EQ(v.integer, 12);
}

// Digits that would carry the mantissa past 2^53, which is 9007199254740992, are not accumulated.
// Those before the point still raise the exponent, so the 21-digit text keeps its magnitude of
// 1e20.
TEST(ScanNumber, DigitsBeyondTwoToThe53AreDroppedAndScaled) {
  NumericValue v;
  ASSERT_EQ(scan_number("123456789012345678901", &v), TypeReal);
  char buf[CONV_BUF_LEN];
  EXPECT_EQ(format_real(v.real, buf), "1.2345679e20");
  // Dropped fraction digits change nothing.
  ASSERT_EQ(scan_number("9007199254740992.99999", &v), TypeReal);
  EXPECT_EQ(v.real, 9007199254740992.0);
  // Many leading zeros of a fraction are not significant.
  std::string tiny = "0." + std::string(400, '0') + "1e400";
  ASSERT_EQ(scan_number(tiny.c_str(), &v), TypeReal);
  EXPECT_EQ(v.real, 0.1);
}

// The exponent has far more digits than an integer can hold; it must stick at a large value, since
// wrapping round could make it look acceptable.
TEST(ScanNumber, HugeExponentsSaturate) {
  NumericValue v;
  EXPECT_EQ(scan_number("1e99999999999999999999", &v), CV_FAIL);
  ASSERT_EQ(scan_number("1e-99999999999999999999", &v), TypeReal);
  EXPECT_EQ(v.real, 0.0);
}

TEST(ScanRadix, Literals) {
  // Digits are accumulated modulo 2^32: 16r100000001 is 2^32 + 1 and leaves 1, and 16rFFFFFFFF
  // reads as -1. Letters serve as digits in either case, so 36rZZ is 35*36 + 35 = 1295.
  const ScanCase cases[] = {
      {"16r1f", TypeInteger, 31},       {"16R1F", TypeInteger, 31},       {"-2r101", TypeInteger, -5},
      {"36rZZ", TypeInteger, 1295},     {"16rFFFFFFFF", TypeInteger, -1},  // modulo 2^32
      {"16r100000001", TypeInteger, 1}, {"16r", TypeInteger, 0},          {"16r1 ", TypeInteger, 1},
      {" 8r17 ", TypeInteger, 15},      {"2r0", TypeInteger, 0},
  };
  for (const auto& c : cases) check(c);
  // The base must lie between 2 and 36 and each digit below it, so 2r2 fails. The overlong base
  // must not wrap round into that range.
  for (const char* s : {"1r0", "37r1", "16r1G", "16r 1", "r5", "0r0", "99999999999999999999r1", "2r2", "10r1.5"}) {
    NumericValue v;
    EXPECT_EQ(scan_number(s, &v), CV_FAIL) << "<" << s << ">";
  }
}
