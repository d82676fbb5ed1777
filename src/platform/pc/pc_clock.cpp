/*
 * Splits one system clock reading into local calendar fields and truncates its nanoseconds to
 * hundredths.
 */
#include "platform/pc/pc_clock.h"

#include <ctime>

PcClock pc_clock_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm t{};
  localtime_r(&now.tv_sec, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,  t.tm_wday,
          t.tm_hour,        t.tm_min,     t.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}
