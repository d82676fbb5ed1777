// Local date and time to the hundredth of a second, as the PC's clock
// services report them.
#pragma once

struct PcClock {
  int year;        // e.g. 1988
  int month;       // 1-12
  int day;         // 1-31
  int weekday;     // 0-6 from Sunday
  int hour, minute, second, hundredths;
};
PcClock pc_clock_now();
