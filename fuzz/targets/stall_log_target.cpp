// Fuzz target: the two Steam logs the stall check reads (their last 64 KiB, decoded as UTF-8).
// The parsed line and time stamps must lie within the ranges their digits allow.

#include <string>

#include "fuzz/engine/runner.h"
#include "launcher/stall_log_parse.h"
#include "shared/text.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

// The line prefix a found entry must come from; the text must contain it whenever the parser
// reports an entry.
constexpr std::wstring_view kNeedle = L"GameAction [AppID 604118,";

std::string CheckEntry(const std::wstring& text, const GameActionEntry& e) {
  if (!e.found) {
    // An entry that was not found must leave every field at zero.
    if (e.waiting || e.year || e.month || e.day || e.hour || e.minute || e.second) return "an entry not found holds values";
    return {};
  }
  if (text.find(kNeedle) == std::wstring::npos) return "an entry found without the game's line";
  // The bounds come from the digits alone: four for the year and two for each other field, with
  // month and day starting at 1. There is no calendar check, so a day of 99 passes.
  if (e.year < 0 || e.year > 9999 || e.month < 1 || e.month > 99 || e.day < 1 || e.day > 99 || e.hour < 0 ||
      e.hour > 99 || e.minute < 0 || e.minute > 99 || e.second < 0 || e.second > 99) {
    return "an entry's date or time outside what two or four digits give";
  }
  if (e.waiting && text.find(L"ShowEula") == std::wstring::npos && text.find(L"RunningInstallScript") == std::wstring::npos) {
    return "waiting without a wait marker";
  }
  return {};
}

std::string CheckStallLogs(const std::string& input) {
  const std::wstring text = Utf8ToWide(input);
  const GameActionEntry entry = ParseGameActionLine(text);
  if (std::string problem = CheckEntry(text, entry); !problem.empty()) return problem;

  const std::vector<int64_t> times = ServiceLogTimes(text);
  const int64_t earliest = CivilSeconds(2000, 1, 1, 0, 0, 0);
  // The latest instant the digits allow, matching the bounds in CheckEntry.
  const int64_t latest = CivilSeconds(9999, 12, 99, 99, 99, 99);
  // Lines are counted as newlines plus one, so a text without a newline is one line; at most one
  // time stamp per line is allowed.
  size_t lines = 1;
  for (wchar_t c : text) lines += c == L'\n';
  if (times.size() > lines) return "more time stamps than lines";
  for (int64_t t : times) {
    if (t < earliest || t > latest) return "a time stamp outside the years 2000 to 9999";
  }
  // Without an entry, the report time is the earliest bound.
  const int64_t report = entry.found ? CivilSeconds(entry.year, entry.month, entry.day, entry.hour, entry.minute, entry.second)
                                     : earliest;
  // The stall test runs at three instants: the report time, 12 after it, and 12 after the last
  // service stamp. With no service stamps it must never report a stall.
  for (int64_t now : {report, report + 12, times.empty() ? report : times.back() + 12}) {
    const bool stalled = ServiceLogShowsStall(times, report, now);
    if (stalled && times.empty()) return "a stall without service-log lines";
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"stall_log";
  target.check = CheckStallLogs;
  target.dictionary = {"[2026-03-04 09:05:07] ", "GameAction [AppID 604118, ActionID 3] : ", "LaunchApp ",
                       "waiting for user response to ShowEula", "changed task to RunningInstallScript",
                       "Wed Mar 04 09:05:07 2026 UTC", "Feb 29 ", " UTC", "Dec", "\n", "\r\n", "[", "]", ":", " ",
                       "604118", "9999", "0000"};
  target.maxLength = 16384;
  target.amplifiedLength = 65536;  // the checked part of a log file
  return fuzz::RunFuzzer(target, argc, argv);
}
