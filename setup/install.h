#pragma once
// The install procedure: the platform when it is missing, its set-up for the launcher, the
// launcher's files, the shortcuts and the uninstall entry. Runs with administrator rights on a
// thread with COM initialised; shows nothing.

#include <windows.h>

#include <string>

namespace setup {

// 0 done, 10 the platform could not be made to run, 11 a file could not be put in place.
// With a setup page's window, the steps are reported to it as they begin.
int DoInstall(HWND progressPage = nullptr);

// Writes the uninstall entry for the files in `installFolder`, showing `version`; a failure to
// make its key is ignored.
void WriteUninstallEntry(const std::wstring& installFolder, const std::wstring& version);
// Ends every running VelmoraDodududi.exe (those that can be opened), waiting up to 5 s each.
void KillLaunchers();
// Starts the platform's service and waits up to about 10 s for it to run.
void StartPlatformService();
HRESULT CreateShortcut(const std::wstring& linkPath, const std::wstring& targetPath, const std::wstring& description);
bool SetStringValue(HKEY key, const std::wstring& name, const std::wstring& text);
bool SetDwordValue(HKEY key, const std::wstring& name, DWORD value);

}  // namespace setup
