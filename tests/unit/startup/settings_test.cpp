// Parsing of numeric environment settings and of sizes.
#include <gtest/gtest.h>

#include <vector>

#include "startup/settings.h"

namespace {

TEST(ParseSetting, Cases) {
  struct Case {
    const char* text;
    bool non_negative_only;
    SettingStatus status;
    word_t value;
  };
  // A lone sign is accepted as zero. The accepted range is symmetric: -2147483647 passes, while
  // -2147483648 is out of range although 32 bits could hold it. A well-formed -1 under
  // non_negative_only is a range error, not a syntax error.
  const std::vector<Case> cases = {
      {"0", true, SETTING_OK, 0},
      {"20000", true, SETTING_OK, 20000},
      {"+20000", true, SETTING_OK, 20000},
      {"-1", false, SETTING_OK, -1},
      {"-1", true, SETTING_OUT_OF_RANGE, 0},
      {"-", false, SETTING_OK, 0},
      {"+", true, SETTING_OK, 0},
      {"2147483647", true, SETTING_OK, 2147483647},
      {"2147483648", true, SETTING_OUT_OF_RANGE, 0},
      {"99999999999999999999", true, SETTING_OUT_OF_RANGE, 0},
      {"-2147483647", false, SETTING_OK, -2147483647},
      {"-2147483648", false, SETTING_OUT_OF_RANGE, 0},
      {"10k", true, SETTING_NOT_NUMERIC, 0},
      {" 5", true, SETTING_NOT_NUMERIC, 0},
      {"5 ", true, SETTING_NOT_NUMERIC, 0},
      {"+-5", false, SETTING_NOT_NUMERIC, 0},
  };
  for (const Case& c : cases) {
    word_t v = 0;
    EXPECT_EQ(parse_setting(c.text, c.non_negative_only, &v), c.status) << c.text;
    // The value is compared only on success, so the zeros in the failing rows are fillers and say
    // nothing about what a refused setting leaves in v.
    if (c.status == SETTING_OK) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// WRUN_MAX_IMAGE: a typo must be refused, not taken for "no limit".
TEST(ParseSizeSetting, Cases) {
  struct Case {
    const char* text;
    SettingStatus status;
    uint64_t bytes;
  };
  // Suffixes scale by powers of 1024, so 17179869184G is 2^34 * 2^30 = 2^64, one more than
  // UINT64_MAX, and must be refused rather than wrap to 0. Zero is out of range here with or
  // without a suffix, and a lone "+" is not numeric, unlike in parse_setting.
  const std::vector<Case> cases = {
      {"4096", SETTING_OK, 4096},
      {"+4096", SETTING_OK, 4096},
      {"64K", SETTING_OK, 64ull << 10},
      {"64m", SETTING_OK, 64ull << 20},
      {"2G", SETTING_OK, 2ull << 30},
      {"18446744073709551615", SETTING_OK, UINT64_MAX},
      {"18446744073709551616", SETTING_OUT_OF_RANGE, 0},
      {"17179869184G", SETTING_OUT_OF_RANGE, 0},
      {"0", SETTING_OUT_OF_RANGE, 0},
      {"0M", SETTING_OUT_OF_RANGE, 0},
      {"-1", SETTING_OUT_OF_RANGE, 0},
      {"64MB", SETTING_NOT_NUMERIC, 0},
      {"garbage", SETTING_NOT_NUMERIC, 0},
      {"M", SETTING_NOT_NUMERIC, 0},
      {"+", SETTING_NOT_NUMERIC, 0},
      {"1.5G", SETTING_NOT_NUMERIC, 0},
      {" 64M", SETTING_NOT_NUMERIC, 0},
      {"64M ", SETTING_NOT_NUMERIC, 0},
  };
  for (const Case& c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(parse_size_setting(c.text, &v), c.status) << c.text;
    if (c.status == SETTING_OK) {
      EXPECT_EQ(v, c.bytes) << c.text;
    }
  }
}

}  // namespace
