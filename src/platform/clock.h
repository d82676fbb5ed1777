// Time of day and its local broken-down form.
#pragma once
#include <cstdint>

// Seconds since the epoch.
int64_t time_of_day_seconds();

struct LocalTime {
  int year;     // e.g. 1988
  int month;    // 0-11
  int day;      // 1-31
  int weekday;  // 0-6 from Sunday
  int hour, minute, second;
};
LocalTime local_time_now();
