/*
 * Locates Steam's program and folder, the game's install folder, and whether a box's copy of
 * Steam's login list names an account. Every search starts from FindSteamExe through SteamFolder,
 * so when no Steam is found each one returns empty or false at once.
 */
#include "shared/steam.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/registry.h"
#include "shared/vdf.h"

namespace shared {

namespace {

constexpr wchar_t kDefaultGameFolderName[] = L"Velmora Chronicles";

}  // namespace

// A candidate counts only if its file exists: the per-user value comes first, then the machine's
// value, then the usual Program Files (x86) place.
std::wstring FindSteamExe() {
  // Steam stores its own path with forward slashes.
  const std::wstring steamExe =
      NormalizePath(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamExe"));
  if (!steamExe.empty() && FileExists(steamExe)) return steamExe;

  const std::wstring installPath =
      ReadRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath", RegistryView::Bits32);
  if (!installPath.empty() && FileExists(JoinPath(installPath, L"steam.exe"))) {
    return JoinPath(NormalizePath(installPath), L"steam.exe");
  }

  const std::wstring fallback = JoinPath(KnownFolder(FOLDERID_ProgramFilesX86), L"Steam\\steam.exe");
  if (FileExists(fallback)) return fallback;
  return {};
}

std::wstring SteamFolder() { return ParentFolder(FindSteamExe()); }

std::wstring FindGameFolder() {
  const std::wstring steam = SteamFolder();
  if (steam.empty()) return {};
  std::vector<std::wstring> libraries = SteamLibraryFolders(ReadTextFile(steam + L"\\steamapps\\libraryfolders.vdf"));
  // Steam's own folder is searched before the listed libraries.
  libraries.insert(libraries.begin(), steam);
  for (const std::wstring& library : libraries) {
    const std::wstring manifest = library + L"\\steamapps\\appmanifest_" + kGameAppId + L".acf";
    if (!FileExists(manifest)) continue;
    const std::vector<std::wstring> installDirs = FindVdfValues(ReadTextFile(manifest), L"installdir");
    // The first installdir is used; a manifest without one falls back to the default folder name.
    std::wstring folderName = installDirs.empty() ? std::wstring() : installDirs.front();
    if (folderName.empty()) folderName = kDefaultGameFolderName;
    const std::wstring game = library + L"\\steamapps\\common\\" + folderName;
    // A manifest without the game's program does not end the search: the next library is tried.
    if (FileExists(game + L"\\" + kGameExeName)) return game;
  }
  return {};
}

bool BoxHasSteamAccount(int number) {
  const std::wstring steam = SteamFolder();
  if (steam.empty()) return false;
  const std::wstring loginUsers = BoxPath(number, steam + L"\\config\\loginusers.vdf");
  if (loginUsers.empty()) return false;
  // Any non-empty account name is enough.
  for (const std::wstring& account : FindVdfValues(ReadTextFile(loginUsers), L"AccountName")) {
    if (!account.empty()) return true;
  }
  return false;
}

}  // namespace shared
