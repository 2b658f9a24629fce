/*
 * Turns the text of a box Steam's logs into numbers. ParseGameActionLine finds the console log's
 * last line about the game and reads its stamp. ServiceLogTimes collects the stamps that start
 * service-log lines. Both express times as seconds through CivilSeconds, on one calendar scale.
 * ServiceLogShowsStall then looks at the stamps after a report time for a pause followed by a
 * final silence. Fixed character offsets and Digits reject any line of another shape.
 */
#include "launcher/stall_log_parse.h"

#include <array>
#include <string_view>

namespace launcher {

namespace {

constexpr std::wstring_view kEulaWait = L"waiting for user response to ShowEula";
constexpr std::wstring_view kInstallScript = L"changed task to RunningInstallScript";
constexpr std::array<std::wstring_view, 12> kMonths = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                       L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
constexpr int64_t kLongestServicePause = 3;
constexpr int64_t kLongestServiceQuiet = 11;

int MonthNumber(std::wstring_view name) {
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == name) return static_cast<int>(i) + 1;
  }
  // 0 marks an unknown abbreviation; the match is exact and case-sensitive.
  return 0;
}

// One service-log line's stamp; false for a line of another shape.
bool ServiceLineTime(std::wstring_view line, int64_t* seconds) {
  // The stamp has fixed positions: day name 0-2, month 4-6, day 8-9, time 11-18, year 20-23 and
  // "UTC" 25-27. A line therefore needs at least 28 characters.
  if (line.size() <= 27) return false;
  if (line[3] != L' ' || line[7] != L' ' || line[13] != L':' || line[16] != L':') return false;
  if (line.substr(25, 3) != L"UTC") return false;
  const int month = MonthNumber(line.substr(4, 3));
  if (month == 0) return false;
  const std::wstring text(line.substr(0, 24));
  const int day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2);
  const int minute = Digits(text, 14, 2);
  const int second = Digits(text, 17, 2);
  const int year = Digits(text, 20, 4);
  // Digits returns -1 for a field with a non-digit, so this drops such stamps, along with any year
  // before 2000.
  if (day < 1 || hour < 0 || minute < 0 || second < 0 || year < 2000) return false;
  *seconds = CivilSeconds(year, month, day, hour, minute, second);
  return true;
}

}  // namespace

int Digits(const std::wstring& text, size_t position, size_t length) {
  // Comparing length with the remaining size, rather than adding position and length, keeps the
  // bound test from wrapping around.
  if (position > text.size() || length > text.size() - position) return -1;
  int value = 0;
  for (size_t i = position; i < position + length; ++i) {
    const wchar_t c = text[i];
    if (c < L'0' || c > L'9') return -1;
    value = value * 10 + (c - L'0');
  }
  return value;
}

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Days from civil: shift the year to start in March so the leap day comes last.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // This floors the division for negative years: y = -1 gives -400/400 = -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
  // The shifted month runs from March = 0 to February = 11. (153*m+2)/5 counts the days before
  // month m, so April (m=1) gives 155/5 = 31.
  const int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Trace for 1970, month 1, day 1: y=1969, era 4, yearOfEra 369, shiftedMonth 10, dayOfYear 306,
  // dayOfEra 134685+92-3+306 = 135080. Then 4*146097 + 135080 = 719468, so days is 0.
  const int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

GameActionEntry ParseGameActionLine(const std::wstring& text) {
  GameActionEntry entry;
  // rfind finds the latest report. Its whole line is then cut out from the feed before it to the
  // feed after it.
  const size_t at = text.rfind(kGameActionStart);
  if (at == std::wstring::npos) return entry;
  const size_t previousFeed = text.rfind(L'\n', at);
  const size_t begin = previousFeed == std::wstring::npos ? 0 : previousFeed + 1;
  const size_t nextFeed = text.find(L'\n', at);
  const std::wstring line = text.substr(begin, nextFeed == std::wstring::npos ? std::wstring::npos : nextFeed - begin);
  // "[yyyy-mm-dd hh:mm:ss]" at the start; the separators are not looked at.
  if (line.size() <= 20 || line[0] != L'[' || line[20] != L']') return entry;
  // Offsets follow "[yyyy-mm-dd hh:mm:ss]": year at 1, month at 6, day at 9, hour at 12, minute at
  // 15, second at 18.
  entry.year = Digits(line, 1, 4);
  entry.month = Digits(line, 6, 2);
  entry.day = Digits(line, 9, 2);
  entry.hour = Digits(line, 12, 2);
  entry.minute = Digits(line, 15, 2);
  entry.second = Digits(line, 18, 2);
  // Any bad field returns a fresh entry, so found stays false and no partial date is left behind.
  if (entry.year < 0 || entry.hour < 0 || entry.minute < 0 || entry.second < 0 || entry.day < 1 || entry.month < 1) {
    return GameActionEntry{};
  }
  entry.found = true;
  entry.waiting = !GameActionWait(line).empty();
  return entry;
}

std::wstring_view GameActionWait(std::wstring_view line) {
  // The licence wait is checked first. The returned view points to the constant, not into the
  // line.
  for (const std::wstring_view wait : {kEulaWait, kInstallScript}) {
    if (line.find(wait) != std::wstring_view::npos) return wait;
  }
  return {};
}

std::vector<int64_t> ServiceLogTimes(const std::wstring& text) {
  std::vector<int64_t> times;
  const std::wstring_view all(text);
  size_t begin = 0;
  // The <= lets an empty text, or a last line without a feed, still be examined; the break after
  // the last segment ends the loop.
  while (begin <= all.size()) {
    const size_t feed = all.find(L'\n', begin);
    const size_t end = feed == std::wstring_view::npos ? all.size() : feed;
    int64_t seconds = 0;
    if (ServiceLineTime(all.substr(begin, end - begin), &seconds)) times.push_back(seconds);
    if (feed == std::wstring_view::npos) break;
    begin = feed + 1;
  }
  return times;
}

bool ServiceLogShowsStall(const std::vector<int64_t>& times, int64_t reportTime, int64_t now) {
  if (times.empty()) return false;
  bool gap = false;
  for (size_t i = 0; i < times.size(); ++i) {
    // Stamps at or before the report are skipped, but the one just before the first later stamp
    // still serves as times[i-1].
    if (times[i] <= reportTime) continue;  // still the predecessor of the next stamp
    // i == 0 means the whole log lies after the report, which counts as a gap. For a report at 100
    // with stamps 98, 101 and 106: 101-98 = 3 is no pause, but 106-101 = 5 is.
    if (i == 0 || times[i] - times[i - 1] > kLongestServicePause) gap = true;
  }
  // With that gap, now = 120 gives 120-106 = 14 > 11, which is a stall; at now = 115 the gap is 9,
  // so there is no stall yet.
  return gap && now - times.back() > kLongestServiceQuiet;
}

}  // namespace launcher
