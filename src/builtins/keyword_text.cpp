/*
 * Formats a broken-down local time as the texts behind the clock and date keywords, each into the
 * caller's buffer, and holds the version text. The three formatters share no state and can be
 * called in any order.
 */
#include <cstdio>

#include "builtins/keyword_text.h"

const char* const version_text = "Wren Version 7.0.  January 16, 1988.";

int format_clock(const LocalTime& t, char* buf) {
  return std::snprintf(buf, 64, "%02d:%02d:%02d", t.hour, t.minute, t.second);
}

int format_date(const LocalTime& t, char* buf) {
  // Months count from 0, so January is 0 and prints as "01".
  return std::snprintf(buf, 64, "%04d/%02d/%02d", t.year, t.month + 1, t.day);
}

int format_dateline(const LocalTime& t, char* buf) {
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  int hour = t.hour;
  const char* suffix;
  // Hour 0 becomes 12 am, 12 stays 12 pm and 15 becomes 3 pm.
  if (hour >= 12) {
    suffix = "pm";
    if (hour > 12) hour -= 12;
  } else {
    suffix = "am";
    if (hour == 0) hour = 12;
  }
  return std::snprintf(buf, 64, "%s, %s %d, %d  %d:%02d %s", days[t.weekday], months[t.month], t.day, t.year, hour,
                       t.minute, suffix);
}
