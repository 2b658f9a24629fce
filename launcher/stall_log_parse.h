#pragma once
// Reading the two log files a box's Steam writes: the console log's last report about the
// game and the service log's time stamps. Pure text work, so tables of lines test it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The last console-log line about the game, with its local date and time.
struct GameActionEntry {
  bool found = false;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool waiting = false;  // the line reports a wait for the licence answer or the install script
};

// The decimal value of `length` characters from `position`; -1 when one is not a digit or
// the text is too short.
int Digits(const std::wstring& text, size_t position, size_t length);

// Seconds since 1970-01-01 00:00:00 of the proleptic Gregorian calendar, no leap seconds.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);

GameActionEntry ParseGameActionLine(const std::wstring& text);

// The game's part of console-log lines, "GameAction [AppID 604118,".
inline constexpr std::wstring_view kGameActionStart = L"GameAction [AppID 604118,";

// The wait a console-log line reports, as the check knows it ("waiting for user response to
// ShowEula", "changed task to RunningInstallScript"); empty when it reports none.
std::wstring_view GameActionWait(std::wstring_view line);

// The "Www Mmm dd hh:mm:ss yyyy UTC" stamps that start service-log lines, in file order.
std::vector<int64_t> ServiceLogTimes(const std::wstring& text);

// True when the service logged after `reportTime` with a pause of more than 3 seconds (or its
// whole log lies after the report) and has then been quiet for more than 11 seconds at `now`.
bool ServiceLogShowsStall(const std::vector<int64_t>& times, int64_t reportTime, int64_t now);

}  // namespace launcher
