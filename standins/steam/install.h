#pragma once
// Installing the stand-in Steam and the stand-in game into a test or demo environment: the
// programs copied from the build tree, Steam's registry values, library list and the game's
// manifest, and the scenario file. Tests that call these take the ctest lock "steam_registry".

#include <string>
#include <vector>

namespace standin {

struct SteamInstall {
  std::wstring steamFolder;  // holds steam.exe, its helpers, steamapps, config, logs
  std::wstring steamExe;
  std::wstring gameExe;
};

// Installs below `folder` (steam in folder\Steam, the game in its library there), sets
// HKCU\Software\Valve\Steam "SteamExe" and, when `usualAccount` is not empty, "AutoLoginUser"
// and the computer Steam's remembered account.
SteamInstall InstallStandinSteam(const std::wstring& folder, const std::wstring& usualAccount);
// Removes the registry values written by InstallStandinSteam.
void ForgetStandinSteam();

// Writes the scenario file next to steam.exe: "[section]" lines and "Name=value" lines.
bool WriteSteamScenario(const SteamInstall& steam, const std::wstring& text);
// The stand-in's event lines ("<box or Computer> <pid> <event>"), oldest first.
std::vector<std::wstring> ReadSteamEvents(const SteamInstall& steam);

}  // namespace standin
