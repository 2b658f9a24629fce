#pragma once
// The shared log: one line per noteworthy step, appended by every process of the launcher side.

#include <windows.h>

#include <string>

namespace shared {

void WriteLog(const std::wstring& message);

std::wstring LogFilePath();
// "2026-03-04 09:05:07 [77] ": the start of every line.
std::string FormatLogPrefix(const SYSTEMTIME& localTime, DWORD processId);

}  // namespace shared
