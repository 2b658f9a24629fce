#pragma once
// The setup of a newer version, downloaded into a folder of the player's own below the
// launcher's data folder, checked, and held: nobody can write, rename or delete the file or its
// folder while the launcher holds them, up to the moment the setup has started from it.

#include <windows.h>

#include <string>

#include "launcher/update/release_document.h"
#include "shared/handles.h"

namespace launcher {

inline constexpr wchar_t kUpdatesFolderName[] = L"Updates";
inline constexpr wchar_t kHeldSetupFolderStem[] = L"setup";
inline constexpr wchar_t kHeldSetupFileName[] = L"VelmoraDodududi-Setup.exe";
// The one argument the setup is started with to replace the launcher.
inline constexpr wchar_t kSetupUpdateArgument[] = L"/update";

struct HeldSetup {
  std::wstring version;
  std::wstring notes;
  std::wstring folder;
  std::wstring path;
  shared::UniqueFile heldFolder;
  shared::UniqueFile held;  // read-only, sharing reading alone
};

// "<local application data>\VelmoraDodududi\Updates".
std::wstring UpdatesFolder();

// Downloads the setup `release` names into a new folder below `parent`, checks its size and
// SHA-256 as it arrives and again through the held handle, and holds it in `setup`. Empty when
// it is ready, else why not; then nothing of it is left.
std::string DownloadHeldSetup(const LauncherRelease& release, const std::wstring& parent, HeldSetup* setup);

// Lets go of the setup and removes it with its folder.
void RemoveHeldSetup(HeldSetup& setup);

// Removes what earlier runs left below `parent` (a launcher ended during a download, a setup
// that was started): the setup folders and the files in them, never through a link.
void RemoveLeftoverSetups(const std::wstring& parent);

// Starts the held setup elevated by its full path with "/update", the system folder as its
// working folder, once its path and its folder's path still name what is held. Empty when it
// started, else why not (`cancelled` set when the player said no to the elevation prompt).
std::string StartHeldSetup(const HeldSetup& setup, bool* cancelled);

}  // namespace launcher
