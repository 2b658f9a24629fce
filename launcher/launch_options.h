#pragma once
// The launcher's command line: "--prepare-box" selects the run that readies a box's Steam.

#include <string>

inline constexpr wchar_t kPrepareBoxOption[] = L"--prepare-box";

// Whether the process's whole command line (its program first, as GetCommandLineW gives it)
// holds "--prepare-box" as an argument of its own, in exactly these letters. Text that merely
// contains it (a file name dropped on the program, a path) selects nothing.
bool IsPrepareBoxRun(const std::wstring& commandLine);
