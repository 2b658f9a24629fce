// The ways to start one character from outside the window: its desktop shortcut and the
// taskbar's jump list, both brought up to date with the settings.

#include <shlobj.h>

#include "launcher/jump_list.h"
#include "launcher/launcher_page.h"
#include "shared/character_shortcuts.h"
#include "shared/paths.h"

using namespace shared;

namespace launcher {

void Launcher::RefreshPlayShortcuts() {
  const std::wstring self = OwnExePath();
  SyncCharacterShortcuts(KnownFolder(FOLDERID_Desktop), settings, self);
  UpdateJumpList(settings, self);
}

}  // namespace launcher
