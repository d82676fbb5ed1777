/*
 * Checks the text made from a local time and the meaning of the letters that open a file. Tables
 * of cases go through the formatters, which write into the caller's buffer and return the length,
 * and through open_mode, which says whether the letters are accepted and fills in status bits and
 * a stdio mode. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "builtins/files.h"
#include "builtins/keywords.h"

namespace {

TEST(DateLine, TwelveHourClock) {
  struct Case {
    int hour, minute;
    const char* text;
  };
  // Hour 0 is written as 12 am, 12 as 12 pm and 13 as 1 pm. Minutes are padded to two digits,
  // hours are not.
  const Case cases[] = {
      {15, 7, "Saturday, January 16, 1988  3:07 pm"},   {0, 30, "Saturday, January 16, 1988  12:30 am"},
      {12, 5, "Saturday, January 16, 1988  12:05 pm"},  {13, 0, "Saturday, January 16, 1988  1:00 pm"},
      {11, 59, "Saturday, January 16, 1988  11:59 am"},
  };
  for (const Case& c : cases) {
    // Months count from 0, so 0 is January, and weekday 6 is Saturday.
    LocalTime t{1988, 0, 16, 6, c.hour, c.minute, 0};
    char buf[64];
    int n = format_dateline(t, buf);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text);
  }
}

TEST(DateAndClock, ZeroPadded) {
  LocalTime t{2026, 11, 2, 3, 4, 5, 6};
  char buf[64];
  EXPECT_EQ(std::string(buf, static_cast<size_t>(format_date(t, buf))), "2026/12/02");
  EXPECT_EQ(std::string(buf, static_cast<size_t>(format_clock(t, buf))), "04:05:06");
}

TEST(OpenMode, LettersGiveStatusAndStreamMode) {
  struct Case {
    const char* letters;
    word_t status;
    const char* mode;
  };
  // No letters, or t alone, mean reading. Of u and t the later one wins, so "uT" ends as text, and
  // a space or an unknown letter refuses the whole string.
  const Case cases[] = {
      {"", FS_READ, "rt"},
      {"r", FS_READ, "rt"},
      {"t", FS_READ, "rt"},
      {"w", FS_WRITE, "wt"},
      {"W", FS_WRITE, "wt"},
      {"c", FS_WRITE | FS_CREATE, "wt"},
      {"a", FS_WRITE | FS_APPEND, "at"},
      {"b", FS_READ | FS_WRITE, "r+t"},
      {"rw", FS_READ | FS_WRITE, "r+t"},
      {"cb", FS_READ | FS_WRITE | FS_CREATE, "w+t"},
      {"ab", FS_READ | FS_WRITE | FS_APPEND, "a+t"},
      {"ru", FS_READ, "rb"},
      {"bu", FS_READ | FS_WRITE, "r+b"},
      {"cu", FS_WRITE | FS_CREATE, "wb"},
      {"utu t", 0, nullptr},
      {"uT", FS_READ, "rt"},
      {"x", 0, nullptr},
      {"r ", 0, nullptr},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a status left unset is noticed.
    word_t status = -1;
    // The longest mode, such as "r+t", needs three characters and the NUL.
    char mode[4] = {};
    bool ok = open_mode(reinterpret_cast<const uint8_t*>(c.letters), static_cast<uint32_t>(std::strlen(c.letters)),
                        &status, mode);
    EXPECT_EQ(ok, c.mode != nullptr) << c.letters;
    if (!ok || !c.mode) continue;
    EXPECT_EQ(status, c.status) << c.letters;
    EXPECT_STREQ(mode, c.mode) << c.letters;
  }
}

}  // namespace
