#pragma once
// The rules of the problem report that need no Windows: what its file and entries are called,
// which part of a log it keeps, which Steam log lines it carries at all, and how names, Steam
// IDs and sign-in secrets are hidden in what it copies.

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// How much of the end of a log the report keeps: the launcher's own log, and each Steam log.
inline constexpr uint64_t kReportLauncherLogBytes = 2 * 1024 * 1024;
inline constexpr uint64_t kReportSteamLogBytes = 256 * 1024;
// The settings file is small; a bigger one is cut like a log.
inline constexpr uint64_t kReportSettingsBytes = 64 * 1024;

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

// The text of a file the report reads: UTF-16 LE with its mark, else UTF-8 (with or without
// its mark) with each bad sequence replaced by U+FFFD, so that one stray byte does not turn
// the whole text into another code page where no name is found.
std::wstring DecodeReportText(const std::string& bytes);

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

// `text` with every account name standing as a word of its own, in any case, replaced by its alias. Where
// names overlap, the longest one at a place wins, so "ann.smith" is not cut after "ann".
std::wstring HideAccountNames(const std::wstring& text, const std::vector<std::wstring>& accounts);

// What the report hides wherever it copies text. A name is found in any letter case; where
// names overlap, the longest one at a place wins. An account or persona name counts only as a
// word of its own (no letter or digit touches it), so "game" is not found in "GameAction"; the
// user's texts count anywhere, as paths hold them.
struct HiddenNames {
  std::vector<std::wstring> userTexts;  // the profile folder's paths and the Windows user's names: "<user>"
  std::vector<std::wstring> accounts;   // Steam account names: "account-1", "account-2"...
  std::vector<std::wstring> personas;   // Steam persona names: "persona-1", "persona-2"...
  std::vector<std::wstring> accountIds; // the known accounts' 32-bit numbers, in decimal: "<steam-id>"
};
inline constexpr wchar_t kHiddenUser[] = L"<user>";
inline constexpr wchar_t kHiddenSteamId[] = L"<steam-id>";
inline constexpr wchar_t kHiddenSecret[] = L"<hidden>";

// The personas with those that equal a character's name (in any case) made empty, so that the
// others keep their numbers: the launcher's log names characters as the player typed them.
std::vector<std::wstring> PersonasBesides(const std::vector<std::wstring>& personas,
                                          const std::vector<std::wstring>& characterNames);

// `text` with every name of `names` replaced as HiddenNames says.
std::wstring HideNames(const std::wstring& text, const HiddenNames& names);

// `text` with every Steam ID replaced by "<steam-id>": the 64-bit number (17 digits from
// 7656119), the "[U:1:n]" form (any case, with or without brackets, with an instance
// ":0" or not), the "STEAM_x:y:n" form, and a known account's 32-bit number wherever it stands
// as a number of its own ("userdata\22202\").
std::wstring HideSteamIds(const std::wstring& text, const std::vector<std::wstring>& accountIds = {});

// The 32-bit account numbers (the ID less 76561197960265728, in decimal) of the 64-bit Steam
// IDs in `text`, such as loginusers.vdf's keys, each once.
std::vector<std::wstring> SteamAccountIds(const std::wstring& text);

// `text` with every value that may sign someone in replaced by "<hidden>": the value after a
// word holding "token", "ticket", "pass" ("password", "passwd"), "pwd", "secret", "secure",
// "auth", "bearer", "cookie", "refresh", "session" or "steamid" (followed by "=", ":", their
// web forms "%3D" and "%3A", a quoted value (in which \" is part of it), or a long value after
// a space), and any long hex or Base64 run after "=" or ":" or their web forms.
std::wstring HideSecrets(const std::wstring& text);

// Secrets, Steam IDs and names hidden, in that order: what the report does to every line it
// copies from a log.
std::wstring ScrubText(const std::wstring& text, const HiddenNames& names);

// The Steam log lines the report carries: those of the shapes the stall check reads, each
// rebuilt from what the check reads of it (a service line's stamp; a console line's stamp, its
// "GameAction [AppID 604118, ActionID n]" and the wait it reports) and scrubbed; nothing else
// of a line comes along, and every other line is counted and left out.
enum class SteamLogKind { Console, Service };
struct KeptSteamLines {
  std::wstring text;       // the kept lines, each ended by CR LF, then the count line
  size_t kept = 0;
  size_t leftOut = 0;      // lines that are not empty and not of a kept shape
};
KeptSteamLines KeepStallCheckLines(const std::wstring& log, SteamLogKind kind, const HiddenNames& names);
// "312 other lines left out".
std::wstring LeftOutLinesText(size_t count);

}  // namespace launcher
