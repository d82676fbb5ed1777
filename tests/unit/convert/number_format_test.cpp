/*
 * Tests the text forms of integers, reals and csets. Fixed tables pin down the exact spelling,
 * while a random test compares the value of format_real's text with an independent rounding taken
 * from the C library's exact decimal expansion. The formatters return views into the caller's
 * buffer, so the tests also check where the text lies and that a NUL follows it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "convert/convert.h"

namespace {
std::string real_text(double r) {
  char buf[CONV_BUF_LEN];
  std::string_view t = format_real(r, buf);
  // A real is written from the start of the buffer, unlike an integer, which ends at its last
  // byte.
  EXPECT_EQ(t.data(), buf);
  EXPECT_EQ(t.data()[t.size()], '\0');
  // Copied out because buf dies with this function.
  return std::string(t);
}

// The value r rounded to 8 significant digits, halves away from zero, from
// its exact decimal expansion (the C library prints every digit exactly).
double rounded_to_8_digits(double r) {
  static char exact[1000];
  // A double has at most 767 significant digits, so 781 of them show its value in full, and the
  // ninth digit alone can settle the rounding.
  std::snprintf(exact, sizeof exact, "%.780e", std::fabs(r));
  char digits[10] = {exact[0]};
  // Skips the decimal point at exact[1], leaving nine digits in a row. For 123456785 they are
  // "123456785": the first eight give 12345678, the final 5 raises it to 12345679, and with
  // exponent 8 the text "12345679.e1" reads back as 123456790.
  std::memcpy(digits + 1, exact + 2, 8);
  long d = std::strtol(std::string(digits, 8).c_str(), nullptr, 10);
  if (digits[8] >= '5') ++d;
  int x = std::atoi(std::strchr(exact, 'e') + 1);
  char text[64];
  std::snprintf(text, sizeof text, "%ld.e%d", d, x - 7);
  return std::copysign(std::strtod(text, nullptr), r);
}
}  // namespace

TEST(FormatInteger, DecimalText) {
  const std::pair<word_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {9, "9"},
      {10, "10"},
      {-10, "-10"},
      {99, "99"},
      {100, "100"},
      {12345, "12345"},
      {-100000, "-100000"},
      {1000000000, "1000000000"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (auto [i, want] : cases) {
    char buf[CONV_BUF_LEN];
    std::string_view t = format_integer(i, buf);
    EXPECT_EQ(t, want);
    EXPECT_EQ(t.data() + t.size(), buf + CONV_BUF_LEN - 1);  // written at the end of the buffer
    EXPECT_EQ(buf[CONV_BUF_LEN - 1], '\0');
  }
}

TEST(FormatInteger, EveryDigitCount) {
  char buf[CONV_BUF_LEN];
  // Steps through 1, 4, 13, 40 and so on, reaching every length up to ten digits. The 64-bit
  // counter keeps the last step, which goes beyond the 32-bit range, from overflowing.
  for (int64_t v = 1; v <= 2147483647; v = v * 3 + 1)
    for (int64_t i : {v, -v, v - 1, 1 - v}) EXPECT_EQ(format_integer(static_cast<word_t>(i), buf), std::to_string(i));
}

TEST(FormatReal, Examples) {
  // Up to eight significant digits are kept and trailing zeros dropped. Four filling zeros are
  // still written out, five bring in an exponent: 123456789012 is 12345679 and four zeros, but
  // 1234567890123 would need five and becomes 1.2345679e12. Likewise 10000.0 stays positional and
  // 100000.0 turns into 1.e5.
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {-1.5, "-1.5"},
      {10000.0, "10000.0"},
      {100000.0, "1.e5"},
      {123456.0, "123456.0"},
      {123456789.0, "123456790.0"},
      {1234567890123.0, "1.2345679e12"},
      {1.5e10, "1.5e10"},
      {0.0001, "0.0001"},
      {0.00001, "1.e-5"},
      {3.14159265358979, "3.1415927"},
      {2.0 / 3.0, "0.66666667"},
      {99999999.5, "1.e8"},
      {1e100, "1.e100"},
      {-2.5e-7, "-2.5e-7"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {0.5, "0.5"},
      {0.001234, "0.001234"},
      {12.0, "12.0"},
      {123456789012.0, "123456790000.0"},  // four zeros still positional
      {99999.0, "99999.0"},
      {999999.0, "999999.0"},
      {1.25e-3, "0.00125"},
      {1e308, "1.e308"},
      {std::numeric_limits<double>::max(), "1.7976931e308"},
      {std::numeric_limits<double>::denorm_min(), "4.9406565e-324"},
      {std::numeric_limits<double>::min(), "2.2250739e-308"},
      {0.125, "0.125"},
      {1.00000005, "1.0"},        // the nearest real lies just below the half
      {2.00000005, "2.0000001"},  // and this one just above it
  };
  for (auto [r, want] : cases) EXPECT_EQ(real_text(r), want) << r;
}

TEST(FormatReal, ExactForRealsOfEveryMagnitude) {
  // A fixed seed makes each run try the same numbers.
  std::mt19937_64 random(20261222);
  auto check = [](double r) {
    std::string t = real_text(r);
    // Compares values, not spelling, so it holds for positional and exponent forms alike.
    ASSERT_EQ(std::strtod(t.c_str(), nullptr), rounded_to_8_digits(r)) << t;
  };
  for (int i = 0; i < 10000; ++i) {
    // Random bit patterns spread over all binary exponents, which random decimal values would not
    // do.
    uint64_t bits = random();
    double r;
    std::memcpy(&r, &bits, sizeof r);
    if (std::isfinite(r) && r != 0.0) check(r);
    // Denormals, and nine-digit decimals, whose ninth digit is often a
    // near half once they are rounded to binary.
    bits &= 0x800fffffffffffffu;
    std::memcpy(&r, &bits, sizeof r);
    if (r != 0.0) check(r);
    check(static_cast<double>(random() % 1000000000) * std::pow(10.0, static_cast<int>(random() % 40) - 20));
  }
}

// These integers are exact in binary, so a ninth digit of 5 is a true tie. Rounding to even would
// turn 123456785 into 123456780; the expected text ends in 90.
TEST(FormatReal, ExactHalvesRoundAwayFromZero) {
  const std::pair<double, const char*> cases[] = {
      {123456785.0, "123456790.0"}, {-123456785.0, "-123456790.0"}, {123456784.0, "123456780.0"},
      {100000005.0, "100000010.0"}, {999999995.0, "1.e9"},          {-999999995.0, "-1.e9"},
  };
  for (auto [r, want] : cases) EXPECT_EQ(real_text(r), want) << r;
}

TEST(FormatReal, NonFiniteRealsWhenTrapsAreOff) {
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(real_text(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(real_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(FormatCset, MembersInOrder) {
  uint16_t map[CSET_WORDS] = {};
  char buf[CONV_BUF_LEN];
  EXPECT_EQ(format_cset(map, buf), "");
  EXPECT_EQ(buf[0], '\0');
  // The letter a is added twice and must come out once, and the members appear in order of
  // character code, not of insertion.
  for (unsigned char c : std::string("zaZ\x01\xff a")) cset_add(map, c);
  EXPECT_EQ(format_cset(map, buf), std::string("\x01 Zaz\xff"));
  for (unsigned c = 0; c < 256; ++c) cset_add(map, c);
  std::string_view all = format_cset(map, buf);
  // The full set includes character 0, so the length has to come from the view; a C string would
  // end at once.
  ASSERT_EQ(all.size(), 256u);
  for (unsigned c = 0; c < 256; ++c) EXPECT_EQ(static_cast<unsigned char>(all[c]), c);
  EXPECT_EQ(buf[256], '\0');
}
