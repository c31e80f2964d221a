/*
 * Prints a point in time as text with milliseconds. Both public functions have SplitTime break it
 * into calendar fields, local or UTC, and differ otherwise only in their format.
 */
#include "TimeStamp.h"

#include <cstdio>
#include <ctime>

namespace Vexo {

namespace {

struct Split {
  std::tm tm{};
  int ms = 0;
};

Split SplitTime(std::chrono::system_clock::time_point when, bool local) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  // Division rounds toward zero, so a time before the epoch needs one second less: -1 ms becomes
  // second -1 and 999 ms, which keeps the milliseconds within 0 to 999.
  const auto seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  Split s;
  s.ms = static_cast<int>(((ms % 1000) + 1000) % 1000);
#if defined(_WIN32)
  // These variants fill the caller's tm instead of a shared one; Windows takes the two arguments
  // in the reverse of the POSIX order.
  if (local) {
    localtime_s(&s.tm, &seconds);
  } else {
    gmtime_s(&s.tm, &seconds);
  }
#else
  if (local) {
    localtime_r(&seconds, &s.tm);
  } else {
    gmtime_r(&seconds, &s.tm);
  }
#endif
  return s;
}

}  // namespace

std::string LocalTimeOfDay(std::chrono::system_clock::time_point when) {
  const Split s = SplitTime(when, true);
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", s.tm.tm_hour, s.tm.tm_min, s.tm.tm_sec, s.ms);
  return text;
}

std::string IsoUtc(std::chrono::system_clock::time_point when) {
  const Split s = SplitTime(when, false);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", s.tm.tm_year + 1900, s.tm.tm_mon + 1,
                s.tm.tm_mday, s.tm.tm_hour, s.tm.tm_min, s.tm.tm_sec, s.ms);
  return text;
}

}  // namespace Vexo
