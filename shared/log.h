#pragma once
// The shared log: one line per noteworthy step, appended by every process of the launcher side.

#include <windows.h>

#include <string>

namespace shared {

// Appends one line. The message is written with EscapeLogText, so that a path or a value from
// the command line cannot end the line early and make up lines of its own.
void WriteLog(const std::wstring& message);

// `text` on one line: CR, LF and tab as \r, \n and \t, every other control character (C0, DEL,
// C1) as \x and two hex digits, the Unicode line and paragraph separators as \u2028 and
// \u2029. Everything else stays as it is, the backslashes of paths too.
std::wstring EscapeLogText(const std::wstring& text);

// How many characters of a value from outside (a command-line argument) a log line shows.
inline constexpr size_t kLogValueLength = 64;
// A value from outside as a log line shows it: its first kLogValueLength characters, escaped,
// and "..." when it was longer.
std::wstring LogValue(const std::wstring& value);

std::wstring LogFilePath();
// "2026-03-04 09:05:07 [77] ": the start of every line.
std::string FormatLogPrefix(const SYSTEMTIME& localTime, DWORD processId);

}  // namespace shared
