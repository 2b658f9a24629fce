#pragma once
// The rules of the problem report that need no Windows: what its file and entries are called,
// which part of a log it keeps, and how Steam account names are hidden in what it copies.

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// How much of the end of a log the report keeps: the launcher's own log, and each Steam log.
inline constexpr uint64_t kReportLauncherLogBytes = 2 * 1024 * 1024;
inline constexpr uint64_t kReportSteamLogBytes = 256 * 1024;

// The report's entries; the Steam logs are named by SteamLogEntryName.
inline constexpr char kReportContentsEntry[] = "contents.txt";
inline constexpr char kReportLauncherLogEntry[] = "launcher-log.txt";
inline constexpr char kReportSettingsEntry[] = "settings.ini";
inline constexpr char kReportVersionsEntry[] = "versions.txt";
inline constexpr char kReportSystemEntry[] = "windows-and-displays.txt";
inline constexpr char kReportBoxesEntry[] = "boxes.txt";

inline constexpr wchar_t kReportOption[] = L"--report";

// "Velmora Dodududi problem report 2026-12-14 0131.zip" for 14 December 2026, 01:31; a second
// report of the same minute (copy 2 and up) gets " (2)" before ".zip", so none replaces another.
std::wstring ReportFileName(int year, int month, int day, int hour, int minute, int copy = 1);

// Where reading the last `limit` bytes of a file of `size` bytes starts.
uint64_t TailStart(uint64_t size, uint64_t limit);

// A tail that does not start at the file's beginning loses its cut first line, so that no half
// line (or half of a UTF-8 letter) opens it. A tail without any line break is kept whole.
std::string DropCutFirstLine(const std::string& tail, bool startsAtFileBeginning);

// "steam-logs/computer/console_log.txt" for the computer's Steam (character 1),
// "steam-logs/VelmoraAccount2/console_log.txt" for the Steam in box 2.
std::string SteamLogEntryName(int character, const std::string& fileName);

// The account names to hide, in the order first met, each once whatever its case; empty names
// are dropped. The account at index i is written "account-" + (i + 1).
std::vector<std::wstring> DistinctAccountNames(const std::vector<std::wstring>& names);

// `text` with every occurrence of an account name, in any case, replaced by its alias. Where
// names overlap, the longest one at a place wins, so "ann.smith" is not cut after "ann".
std::wstring HideAccountNames(const std::wstring& text, const std::vector<std::wstring>& accounts);

}  // namespace launcher
