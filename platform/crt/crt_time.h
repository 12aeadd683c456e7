// The C runtime's time functions the demo uses (the start hour), as thin
// wrappers over the host's. localtime, gmtime and asctime return shared static
// records that the next call overwrites, as the C runtime does.
#pragma once

#include <ctime>

namespace kro {

using time_t = std::time_t;
using tm = std::tm;

time_t time(time_t* result);
tm* localtime(const time_t* when);
tm* gmtime(const time_t* when);
// "Www Mmm dd hh:mm:ss yyyy\n"; null when the year does not fit four digits.
char* asctime(const tm* when);

}  // namespace kro
