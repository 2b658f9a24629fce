#pragma once
// The uninstall procedure: everything the install put on the computer taken away again, the
// platform only when the install put it there. Best effort, no result, nothing shown.

#include <windows.h>

#include <string>
#include <vector>

namespace setup {

// With a setup page's window, the steps are reported to it as they begin.
void DoUninstall(HWND progressPage = nullptr);

// Deletes settings.ini from the settings folder, then the folder if nothing else is in it;
// never through a link or junction in the user's profile.
void RemoveSettingsFile();

// A command line split into the program (item 0) and its arguments (the other items joined
// with single spaces, as they come); both empty when the line gives no item.
struct SplitCommand {
  std::wstring program;
  std::wstring arguments;
};
SplitCommand SplitUninstallCommand(const std::wstring& commandLine);

}  // namespace setup
