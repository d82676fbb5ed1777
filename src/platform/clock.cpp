/*
 * Reads the system clock as seconds or as local calendar fields.
 */
#include "platform/clock.h"

#include <ctime>

int64_t time_of_day_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

LocalTime local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 88 gives 1988.
  return {1900 + tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
