// Parsing of numeric environment settings.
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
    if (c.status == SETTING_OK) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
