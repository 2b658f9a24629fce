#pragma once
// "VelmoraDodududi.exe --check-update": one look for a new version, without a window, for
// scripts and tests. It prints what it found and keeps nothing it downloaded.

#include <string>

namespace launcher {

inline constexpr wchar_t kCheckUpdateOption[] = L"--check-update";

// Exit codes of the command.
inline constexpr int kCheckFoundVersion = 0;   // a newer version is ready (and was checked)
inline constexpr int kCheckFoundNothing = 1;   // nothing offered: the log line says why
inline constexpr int kCheckTurnedOff = 3;      // the player turned the check off: nothing was sent

// Whether the command line (its program first) holds "--check-update" as an argument of its own.
bool IsCheckUpdateRun(const std::wstring& commandLine);
int RunCheckUpdateCommand();

}  // namespace launcher
