// demo_world.exe: makes a demo Windows environment look like a player's computer: the stand-in
// Steam and game installed below `folder` (the first argument) with a usual account that Steam
// remembers, and the stand-in platform installed with its service running, unless the second
// argument is "--without-platform" (a new user's computer, on which the setup installs it).
// Run once per demo environment by tools/demo.sh; prints what it did.

#include <windows.h>

#include <cstdio>
#include <string>

#include "shared/files.h"
#include "standins/cloister/install.h"
#include "standins/steam/install.h"

using namespace shared;

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: demo_world.exe <folder for Steam and the game> [--without-platform]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const bool withPlatform = !(argc >= 3 && std::wstring(argv[2]) == L"--without-platform");
  CreateFolders(folder);
  // A prefix made moments ago may still be starting its service manager: a few tries.
  const bool installed = !withPlatform || standin::InstallStandinPlatform();
  bool started = !withPlatform;
  for (int attempt = 0; installed && !started && attempt < 3; ++attempt) started = standin::StartStandinService();
  if (!started) {
    std::fwprintf(stderr, L"the stand-in platform could not be installed\n");
    return 1;
  }
  const standin::SteamInstall steam = standin::InstallStandinSteam(folder, L"usual.account");
  if (!FileExists(steam.steamExe)) {
    std::fwprintf(stderr, L"the stand-in Steam could not be installed\n");
    return 1;
  }
  // A box Steam signs in with an account of its own after a short sign-in window.
  standin::WriteSteamScenario(steam, L"[Default]\r\nAccount=second.account\r\nSignInMs=3000\r\n");
  if (withPlatform) std::wprintf(L"platform in %ls, ", standin::kStandinPlatformFolder);
  std::wprintf(L"Steam in %ls\n", steam.steamFolder.c_str());
  return 0;
}
