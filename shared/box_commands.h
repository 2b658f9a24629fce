#pragma once
// Driving boxes through the platform's start program Portal.exe.

#include <windows.h>

#include <string>

namespace shared {

inline constexpr DWORD kReloadTimeoutMs = 20000;
inline constexpr DWORD kTerminateTimeoutMs = 30000;
inline constexpr DWORD kDeleteBoxTimeoutMs = 120000;

// "/box:<box>", then the options and the quoted program when given, then the arguments.
std::wstring RunInBoxArguments(const std::wstring& boxName, const std::wstring& portalOptions,
                               const std::wstring& program, const std::wstring& arguments);

void ReloadPlatformConfig();
void TerminateBoxPrograms(const std::wstring& boxName);
void DeleteBoxContents(const std::wstring& boxName);
bool RunInBox(const std::wstring& boxName, const std::wstring& portalOptions, const std::wstring& program,
              const std::wstring& arguments, bool wait, DWORD timeoutMs);

}  // namespace shared
