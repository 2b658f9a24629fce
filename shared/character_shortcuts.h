#pragma once
// The desktop shortcut of each character, "Velmora Chronicles - <name>.lnk", which starts the
// launcher with "--play N". Made and renamed by the launcher as its settings are saved, removed
// when the switch goes off and by the uninstall.

#include <string>
#include <vector>

#include "shared/settings.h"

namespace shared {

struct CharacterShortcut {
  std::wstring path;
  int character = 0;
};

// The character shortcuts in `folder`: files of the shortcut's form whose link starts a
// program with "--play N". Other files of that form are none of ours and are left alone.
std::vector<CharacterShortcut> FindCharacterShortcuts(const std::wstring& folder);

// Makes the shortcuts in `folder` what the settings want: with the switch on one per shown
// character, starting `launcherPath`, under its present name; with it off none. Shortcuts
// under a name no longer wanted are removed. COM must be initialised on the calling thread.
void SyncCharacterShortcuts(const std::wstring& folder, const Settings& settings, const std::wstring& launcherPath);

// Removes every character shortcut in `folder`, a folder of the user's profile: without
// following a link on the way, since the uninstall runs with raised rights.
void RemoveCharacterShortcuts(const std::wstring& folder);

}  // namespace shared
