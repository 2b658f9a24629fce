/*
 * Tests the pure parsing steps of the stall check. They cover turning a date into seconds since
 * 1970 and reading fixed-width digit runs. They also cover finding the last game-action line of
 * application 604118 and reading its state, pulling the UTC stamps out of service-log lines, and
 * deciding from those stamps whether Steam stalled. Each test walks a table of cases, and
 * SCOPED_TRACE names the failing case.
 */
#include <gtest/gtest.h>

#include "launcher/stall_log_parse.h"

using namespace launcher;  // the launcher's code under test

namespace {

// The table checks that a leap day counts: noon on 29 February 2000 and midnight on 1 March are
// 43200 s apart. The last row checks that a time before 1970 gives a negative result (-1).
TEST(CivilSeconds, KnownDates) {
  struct Case {
    int year, month, day, hour, minute, second;
    int64_t seconds;
  } cases[] = {
      {1970, 1, 1, 0, 0, 0, 0},
      {1970, 1, 2, 0, 0, 1, 86401},
      {2000, 2, 29, 12, 0, 0, 951825600},
      {2000, 3, 1, 0, 0, 0, 951868800},
      {2026, 12, 31, 23, 59, 59, 1798761599},
      {1969, 12, 31, 23, 59, 59, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(CivilSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds);
  }
}

// Digits reads `count` decimal digits starting at `start`. It gives -1 when any of them is not a
// digit, a space included, or when the run passes the end. For example, "ab0123" from index 2 with
// count 4 gives 123, and the leading zero is accepted.
TEST(Digits, ValuesAndRejections) {
  EXPECT_EQ(Digits(L"ab0123", 2, 4), 123);
  EXPECT_EQ(Digits(L"12", 0, 2), 12);
  EXPECT_EQ(Digits(L"1x", 0, 2), -1);
  EXPECT_EQ(Digits(L" 1", 0, 2), -1);
  EXPECT_EQ(Digits(L"12", 1, 2), -1);  // runs past the end
  EXPECT_EQ(Digits(L"12", 5, 1), -1);
}

// Only the last line naming the exact application id 604118 decides the result. Ids such as
// 6041180 or 440 are skipped. "waiting for user response to ShowEula" and "changed task to
// RunningInstallScript" both count as waiting, matched case-sensitively. The date fields are read
// at fixed offsets, with the closing bracket expected at index 20, and the separators are not
// checked. A day of zero, or an unreadable last line, gives not found.
TEST(ParseGameActionLine, Lines) {
  struct Case {
    const char* what;
    std::wstring text;
    bool found;
    bool waiting;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {"eula wait", L"[2026-03-04 09:05:07] GameAction [AppID 604118, ActionID 3] : LaunchApp waiting for user response to ShowEula\r\n",
       true, true, 2026, 3, 4, 9, 5, 7},
      {"install script", L"x\n[2026-03-04 09:05:07] GameAction [AppID 604118, ActionID 3] : LaunchApp changed task to RunningInstallScript",
       true, true, 2026, 3, 4, 9, 5, 7},
      {"other state", L"[2026-03-04 09:05:07] GameAction [AppID 604118, ActionID 3] : LaunchApp changed task to Completed\n",
       true, false, 2026, 3, 4, 9, 5, 7},
      {"a later line of another state wins",
       L"[2026-03-04 09:05:07] GameAction [AppID 604118, ActionID 3] : waiting for user response to ShowEula\n"
       L"[2026-03-04 09:05:09] GameAction [AppID 604118, ActionID 3] : changed task to Completed\n",
       true, false, 2026, 3, 4, 9, 5, 9},
      {"another application id is ignored",
       L"[2026-03-04 09:05:07] GameAction [AppID 604118, ActionID 3] : changed task to Completed\n"
       L"[2026-03-04 09:05:09] GameAction [AppID 6041180, ActionID 4] : waiting for user response to ShowEula\n"
       L"[2026-03-04 09:05:09] GameAction [AppID 440, ActionID 4] : waiting for user response to ShowEula\n",
       true, false, 2026, 3, 4, 9, 5, 7},
      {"no line", L"[2026-03-04 09:05:07] something else\n", false, false, 0, 0, 0, 0, 0, 0},
      {"empty", L"", false, false, 0, 0, 0, 0, 0, 0},
      {"no bracket at 20", L"[2026-03-04 09:05:7] GameAction [AppID 604118, x] waiting for user response to ShowEula",
       false, false, 0, 0, 0, 0, 0, 0},
      {"letters in the date", L"[2026-0x-04 09:05:07] GameAction [AppID 604118, x] waiting for user response to ShowEula",
       false, false, 0, 0, 0, 0, 0, 0},
      {"day zero", L"[2026-03-00 09:05:07] GameAction [AppID 604118, x] waiting for user response to ShowEula",
       false, false, 0, 0, 0, 0, 0, 0},
      {"separators are not looked at", L"[2026/03/04T09.05.07] GameAction [AppID 604118, x] waiting for user response to ShowEula",
       true, true, 2026, 3, 4, 9, 5, 7},
      {"a bad last line does not fall back to an earlier one",
       L"[2026-03-04 09:05:07] GameAction [AppID 604118, x] waiting for user response to ShowEula\nGameAction [AppID 604118, y]\n",
       false, false, 0, 0, 0, 0, 0, 0},
      {"markers are case-sensitive", L"[2026-03-04 09:05:07] GameAction [AppID 604118, x] Waiting For User Response To ShowEula",
       true, false, 2026, 3, 4, 9, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GameActionEntry e = ParseGameActionLine(c.text);
    EXPECT_EQ(e.found, c.found);
    EXPECT_EQ(e.waiting, c.waiting);
    // When nothing is found, the table's date fields are zeros that the parser need not fill, so
    // they are not compared.
    if (!c.found) continue;
    EXPECT_EQ(e.year, c.year);
    EXPECT_EQ(e.month, c.month);
    EXPECT_EQ(e.day, c.day);
    EXPECT_EQ(e.hour, c.hour);
    EXPECT_EQ(e.minute, c.minute);
    EXPECT_EQ(e.second, c.second);
  }
}

// A stamp must fill the first 28 characters in the form "Www Mmm DD HH:MM:SS YYYY UTC". That means
// a month abbreviation in exact case, a two-digit day with no padding space, a year from 2000 and
// the zone "UTC". Lines that fail are skipped, not reported. CR LF endings and a last line without
// a newline still yield their stamp.
TEST(ServiceLogTimes, LineShapes) {
  // This is the first stamp of the table, 2026-03-04 09:05:07. A line two seconds later gives base
  // + 2.
  const int64_t base = CivilSeconds(2026, 3, 4, 9, 5, 7);
  struct Case {
    const char* what;
    std::wstring text;
    std::vector<int64_t> times;
  } cases[] = {
      {"two lines, CR LF", L"Wed Mar 04 09:05:07 2026 UTC - started\r\nWed Mar 04 09:05:09 2026 UTC - x\r\n", {base, base + 2}},
      {"last line without feed", L"Wed Mar 04 09:05:07 2026 UTC - started", {base}},
      {"exactly 28 characters", L"Wed Mar 04 09:05:07 2026 UTC", {base}},
      {"27 characters is too short", L"Wed Mar 04 09:05:07 2026 UT", {}},
      {"day with a leading space", L"Wed Mar  4 09:05:07 2026 UTC - x", {}},
      {"month in other case", L"Wed MAR 04 09:05:07 2026 UTC - x", {}},
      {"unknown month", L"Wed Mrz 04 09:05:07 2026 UTC - x", {}},
      {"year before 2000", L"Wed Mar 04 09:05:07 1999 UTC - x", {}},
      {"not UTC", L"Wed Mar 04 09:05:07 2026 CET - x", {}},
      {"other lines skipped", L"hello\nWed Dec 31 23:59:59 2025 UTC\n\n", {CivilSeconds(2025, 12, 31, 23, 59, 59)}},
      {"empty", L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ServiceLogTimes(c.text), c.times);
  }
}

// As the table shows, only lines strictly after the report time `t` are examined. A pause is a gap
// of more than 3 s between a line and the one before it, where the last line at or before `t`
// counts as the predecessor. With no such line, the first later line counts as following a pause.
// A stall also needs at least 12 s of quiet since the last line. For example, {t, t+1, t+6} is
// quiet for 10 s at t+16, which is not a stall, but quiet for 12 s at t+18, which is.
TEST(ServiceLogShowsStall, GapAndQuiet) {
  const int64_t t = 1000;
  struct Case {
    const char* what;
    std::vector<int64_t> times;
    int64_t now;
    bool stalled;
  } cases[] = {
      {"1-second lines, long quiet", {t - 1, t, t + 1, t + 2, t + 3, t + 4}, t + 34, false},
      {"a 5-second pause, then quiet", {t, t + 1, t + 2, t + 7, t + 8}, t + 38, true},
      {"pause but only 10 seconds quiet", {t, t + 1, t + 6}, t + 16, false},
      {"pause, 11 seconds quiet is not yet", {t, t + 1, t + 6}, t + 17, false},
      {"pause, 12 seconds quiet", {t, t + 1, t + 6}, t + 18, true},
      {"whole log after the report", {t + 1}, t + 30, true},
      {"empty log", {}, t + 60, false},
      {"all lines before the report", {t - 20, t - 10, t}, t + 60, false},
      {"earlier line is the predecessor", {t - 1, t + 1, t + 2}, t + 60, false},
      {"earlier line before a pause", {t - 5, t + 1}, t + 60, true},
      {"pause of exactly 3 seconds", {t - 2, t + 1, t + 4}, t + 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ServiceLogShowsStall(c.times, t, c.now), c.stalled);
  }
}

}  // namespace
