#pragma once
// Finding the sandbox platform, its service and its library, and asking it about processes.

#include <windows.h>

#include <string>

namespace shared {

// The two entry points of the platform's library that the launcher uses.
using QueryProcessFunction = LONG(WINAPI*)(HANDLE processId, wchar_t* boxName, wchar_t* imageName, wchar_t* sid,
                                           ULONG* sessionId);
using QueryBoxPathFunction = LONG(WINAPI*)(const wchar_t* boxName, wchar_t* filePath, wchar_t* keyPath,
                                           wchar_t* ipcPath, ULONG* filePathSize, ULONG* keyPathSize,
                                           ULONG* ipcPathSize);

// One per process, filled by the first load that succeeds and kept to the process's end.
struct PlatformApi {
  HMODULE module = nullptr;
  QueryProcessFunction queryProcess = nullptr;
  QueryBoxPathFunction queryBoxPath = nullptr;
};

// The folder of the program an "ImagePath" value names, with or without double quotes.
std::wstring ImagePathFolder(const std::wstring& imagePath);

std::wstring PlatformFolder();
bool IsPlatformServiceRunning();
std::wstring PlatformUninstallCommand();
const PlatformApi& LoadPlatformApi();

// The box the process runs in; empty outside the boxes or when the platform cannot tell.
std::wstring ProcessBoxName(DWORD processId);
bool IsUnboxedSteamRunning();

}  // namespace shared
