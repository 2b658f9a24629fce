#pragma once
// Where the system lives once installed: the install folder and its files, the shortcuts, the
// registry keys and the values of the uninstall entry.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "shared/own_key.h"
#include "shared/shortcut_names.h"

namespace setup {

inline constexpr wchar_t kLauncherFileName[] = L"VelmoraDodududi.exe";
inline constexpr wchar_t kNoticesFileName[] = L"THIRD-PARTY-NOTICES.txt";
inline constexpr wchar_t kUninstallerFileName[] = L"Uninstall.exe";
inline constexpr wchar_t kShortcutName[] = L"Velmora Chronicles - Two Characters.lnk";
// The characters' shortcuts keep clear of this name by the shared one.
static_assert(std::wstring_view(kShortcutName) == shared::kMainShortcutFileName);
inline constexpr wchar_t kShortcutDescription[] = L"Play two Velmora Chronicles characters at once";
using shared::kOwnKey;
inline constexpr wchar_t kInstalledPlatformValue[] = L"InstalledCloister";
using shared::kRefusedUpdateVersionValue;
inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraDodududi";
inline constexpr wchar_t kPlatformInstallerName[] = L"Cloister-Classic-x64-v5.74.1.exe";
inline constexpr wchar_t kPlatformStartMenuFolder[] = L"Cloister";
inline constexpr wchar_t kUninstallCopyName[] = L"VelmoraDodududi-Uninstall.exe";
// The launcher's window, by which an update sees that the launcher it started is up.
inline constexpr wchar_t kLauncherWindowTitle[] = L"Velmora Chronicles - Velmora Dodududi";

// Resource ids of the payloads the setup program carries (RCDATA).
inline constexpr int kLauncherPayload = 101;
inline constexpr int kPlatformInstallerPayload = 102;
inline constexpr int kNoticesPayload = 103;

// Install results, also exit codes of the setup program.
inline constexpr int kInstallDone = 0;
inline constexpr int kPlatformNotRunning = 10;
inline constexpr int kFilesNotPlaced = 11;
// Update results (the other codes as above): refused, when nothing is installed or the run has
// no raised rights; rolled back, when the new launcher did not start.
inline constexpr int kUpdateRefused = 14;
inline constexpr int kUpdateRolledBack = 15;

// Program Files\Velmora Dodududi.
std::wstring InstallFolder();

// One value of the uninstall entry: text for REG_SZ, number for REG_DWORD.
struct RegistryValue {
  std::wstring name;
  DWORD type = REG_SZ;
  std::wstring text;
  DWORD number = 0;
};
// The uninstall entry's values, in the order they are written; `estimatedSizeKb` is what the
// installed files take, in kilobytes (Windows shows it beside the entry).
std::vector<RegistryValue> UninstallEntryValues(const std::wstring& installFolder, DWORD estimatedSizeKb);
// The same with `version` as the entry's "DisplayVersion" (the above gives this program's own).
std::vector<RegistryValue> UninstallEntryValues(const std::wstring& installFolder, DWORD estimatedSizeKb,
                                                const std::wstring& version);
// This program's own version, "major.minor.patch".
std::wstring OwnProductVersion();

// Bytes in whole kilobytes, a started kilobyte counted in full; at most what a REG_DWORD holds.
DWORD KilobytesFor(unsigned long long bytes);
// What the launcher, the notices and the uninstaller in `installFolder` take together, in
// kilobytes; a missing one counts 0. A launcher moved aside to go at the next restart is not
// counted: it is no part of what stays installed.
DWORD InstalledSizeKb(const std::wstring& installFolder);

}  // namespace setup
