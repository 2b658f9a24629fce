#pragma once
// Helpers of the setup scenarios: each runs in a Windows environment of its own, made fresh for
// it (tests/setup/scenario.sh), with only what the scenario names installed.

#include <windows.h>

#include <string>
#include <vector>

#include "standins/steam/install.h"

namespace setup_testing {

// build\bin\VelmoraDodududi-Setup.exe, and the test build whose elevation prompt is declined.
std::wstring SetupExePath();
std::wstring DeclinedSetupExePath();
// The test build that behaves as an unelevated process whose elevation prompt is accepted.
std::wstring PromptedSetupExePath();
// Test builds of a later version (9.9.9) for the update: the setup carrying the launcher of that
// version, and the setups carrying a launcher of that version that ends at once (Broken) or
// hangs without a window (Hung).
std::wstring NextSetupExePath();
std::wstring BrokenSetupExePath();
std::wstring HungSetupExePath();
// Runs a program with the arguments and waits (at most ten minutes); its exit code, -1 when it
// did not start or did not end.
long RunSetup(const std::wstring& exe, const std::wstring& arguments, const std::wstring& workingFolder = L"");

// The stand-in Steam and game, signed in with the usual account.
standin::SteamInstall InstallSteamAndGame();
std::wstring GameFolder();

struct Shortcut {
  bool found = false;
  std::wstring target;
  std::wstring workingFolder;
  std::wstring description;
};
Shortcut ReadShortcut(const std::wstring& linkPath);

// Every string and number value of an HKLM key in the 64-bit view, as "name=text" or "name=#number".
std::vector<std::wstring> KeyValues(const std::wstring& subkey);
bool KeyExists(const std::wstring& subkey);
// Names in TEMP that begin with `stem`.
std::vector<std::wstring> TempEntries(const std::wstring& stem);
// Names in `folder` that begin with `stem`.
std::vector<std::wstring> EntriesIn(const std::wstring& folder, const std::wstring& stem);
bool ServiceRunning(const std::wstring& name);
bool ServiceExists(const std::wstring& name);

}  // namespace setup_testing
