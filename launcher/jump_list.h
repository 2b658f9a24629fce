#pragma once
// The taskbar's jump list of the launcher: "Play <name>" for each shown character, each
// starting the launcher with "--play N".

#include <string>

#include "shared/settings.h"

namespace launcher {

// Replaces the jump list's tasks. Where the system offers no jump list the call does nothing;
// it never shows anything to the user. COM must be initialised on the calling thread.
void UpdateJumpList(const shared::Settings& settings, const std::wstring& launcherPath);

}  // namespace launcher
