// The C runtime's time functions the demo uses (the start hour), as thin
// wrappers over the host's. localtime, gmtime and asctime return shared static
// records that the next call overwrites, as the C runtime does.
#pragma once

#include <ctime>

namespace kro {

using time_t = std::time_t;

// The broken-down time, with the C runtime's fields. A record of our own, so
// that unqualified calls in the engine find these functions alone.
struct tm {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;
  int tm_mon;   // 0..11
  int tm_year;  // years since 1900
  int tm_wday;  // 0 Sunday
  int tm_yday;
  int tm_isdst;
};

time_t time(time_t* result);
tm* localtime(const time_t* when);
tm* gmtime(const time_t* when);
// "Www Mmm dd hh:mm:ss yyyy\n"; null when the year does not fit four digits.
char* asctime(const tm* when);

}  // namespace kro
