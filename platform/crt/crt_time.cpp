// Time functions over the host's reentrant forms.
#include "platform/crt/crt_time.h"

#include <cstdio>

namespace kro {

namespace {

// Shared by localtime and gmtime, so either overwrites the other's result. The text of asctime is
// kept apart, so it can read this record while writing.
tm sharedTime{};
char sharedText[32];

tm* fromHost(const std::tm& host) {
  // The initialiser is positional and must follow the field order of kro::tm.
  sharedTime = tm{host.tm_sec,  host.tm_min,  host.tm_hour, host.tm_mday, host.tm_mon,
                  host.tm_year, host.tm_wday, host.tm_yday, host.tm_isdst};
  return &sharedTime;
}

}  // namespace

time_t time(time_t* result) { return std::time(result); }

tm* localtime(const time_t* when) {
  std::tm host{};
  // The host fills a local record, so a failed conversion leaves the shared one as it was.
  if (when == nullptr || localtime_r(when, &host) == nullptr) return nullptr;
  return fromHost(host);
}

tm* gmtime(const time_t* when) {
  std::tm host{};
  if (when == nullptr || gmtime_r(when, &host) == nullptr) return nullptr;
  return fromHost(host);
}

char* asctime(const tm* when) {
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (when == nullptr || when->tm_wday < 0 || when->tm_wday > 6 || when->tm_mon < 0 || when->tm_mon > 11)
    return nullptr;
  const long year = 1900L + when->tm_year;
  if (year < 0 || year > 9999) return nullptr;
  // The day is padded to three places: "Thu Jan  1 00:00:00 1970\n" is 25 characters and a
  // terminator, within the 32 of sharedText.
  std::snprintf(sharedText, sizeof sharedText, "%.3s %.3s%3d %.2d:%.2d:%.2d %ld\n", kDays[when->tm_wday],
                kMonths[when->tm_mon], when->tm_mday, when->tm_hour, when->tm_min, when->tm_sec, year);
  return sharedText;
}

}  // namespace kro
