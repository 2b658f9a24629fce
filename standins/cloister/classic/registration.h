#pragma once
// What the Classic installer registers with Windows besides the service: the uninstall entry
// (64-bit registry view) and the start-menu folder "Cloister" in the common programs folder.

#include <string>

namespace standin {

inline constexpr wchar_t kClassicUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cloister";
inline constexpr wchar_t kClassicDisplayName[] = L"Cloister Classic";
inline constexpr wchar_t kClassicDisplayVersion[] = L"5.74.1";
// The installer leaves a copy of itself in the platform folder under this name; started with
// "/uninstall" it removes the platform again.
inline constexpr wchar_t kClassicUninstallerName[] = L"ClstUninstall.exe";
inline constexpr wchar_t kClassicPortalShortcut[] = L"Cloister Portal.lnk";
inline constexpr wchar_t kClassicUninstallShortcut[] = L"Uninstall Cloister.lnk";

// "\"<folder>\ClstUninstall.exe\" /uninstall", and with " /S" after it when `quiet`.
std::wstring ClassicUninstallCommand(const std::wstring& folder, bool quiet);

// Writes DisplayName, DisplayVersion, DisplayIcon, InstallLocation, UninstallString,
// QuietUninstallString, NoModify and NoRepair.
bool WriteClassicUninstallEntry(const std::wstring& folder);
// True when the key is gone afterwards (also when it was never there).
bool RemoveClassicUninstallEntry();

std::wstring ClassicStartMenuFolder();
// The folder with a shortcut to Portal.exe and one to the uninstaller. Needs COM.
bool CreateClassicStartMenu(const std::wstring& folder);
// True when the folder is gone afterwards.
bool RemoveClassicStartMenu();

}  // namespace standin
