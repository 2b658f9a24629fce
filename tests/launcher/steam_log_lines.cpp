/*
 * Builds Steam-style log lines for tests from a count of UTC seconds since 1970. Both kinds of
 * stamp go through a Windows FILETIME: the console line is then turned into the computer's local
 * time, while the service line stays in UTC. UtcSecondsNow gives the current count to feed them.
 */
#include "tests/launcher/steam_log_lines.h"

#include <windows.h>

#include <cstdio>

namespace {

// The Unix epoch in FILETIME units, which are 100-nanosecond ticks counted from 1601.
constexpr long long kUnixEpochIn100ns = 116444736000000000LL;

// Seconds times 10,000,000 ticks, plus the epoch offset. For example, 0 seconds gives the FILETIME
// of 1970-01-01 00:00:00 UTC.
SYSTEMTIME UtcTime(long long seconds) {
  ULARGE_INTEGER value;
  value.QuadPart = static_cast<unsigned long long>(seconds) * 10000000ULL + kUnixEpochIn100ns;
  FILETIME fileTime{value.LowPart, value.HighPart};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&fileTime, &time);
  return time;
}

}  // namespace

// The inverse of UtcTime, truncated to whole seconds.
long long UtcSecondsNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
  return static_cast<long long>((value.QuadPart - kUnixEpochIn100ns) / 10000000ULL);
}

std::string ConsoleLine(long long utcSeconds, const std::string& rest) {
  const SYSTEMTIME utc = UtcTime(utcSeconds);
  SYSTEMTIME local{};
  // A null zone means the computer's current time zone, so the stamp reads in local time as a
  // console log's does.
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "[%04u-%02u-%02u %02u:%02u:%02u] ", local.wYear, local.wMonth, local.wDay,
                local.wHour, local.wMinute, local.wSecond);
  return stamp + std::string("GameAction [AppID ") + rest + "\r\n";
}

std::string ServiceLine(long long utcSeconds, const std::string& text) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const SYSTEMTIME utc = UtcTime(utcSeconds);
  char stamp[64];
  // wDayOfWeek counts from Sunday as 0, which matches kDays. wMonth counts from 1, hence the -1
  // into kMonths.
  std::snprintf(stamp, sizeof(stamp), "%s %s %02u %02u:%02u:%02u %04u UTC - ", kDays[utc.wDayOfWeek],
                kMonths[utc.wMonth - 1], utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wYear);
  return stamp + text + "\r\n";
}
