#pragma once
// Watching a launcher the setup started until it has started or has failed to
// (setup/launcher_start_rule.h says which is which).

#include "setup/launcher_start_rule.h"
#include "setup/player_start.h"

namespace setup {

// Whether process `processId` has the launcher's page window up: visible, of the page class,
// with the launcher's title.
bool LauncherWindowUp(DWORD processId);

// Looks at the started launcher four times a second until the rule decides; never Waiting.
LauncherStart WatchLauncherStart(const PlayerProcess& started);

}  // namespace setup
