#pragma once
// "Keys bring a character's game to the front", the Windows side: the keys registered for the
// launcher window while the switch is on, and whether a key is free of other programs.

#include <windows.h>

#include "shared/hot_keys.h"

namespace launcher {

// Whether no other program holds the combination: it is registered for `window` for a moment
// and given back at once. A window of this program that holds it counts as another program.
bool IsKeyFree(HWND window, const shared::HotKey& key);

// RegisterHotKey with the key held down sending nothing more: a held key would otherwise
// bring the windows forward over and over. False when the system refuses the key.
bool RegisterKey(HWND window, int id, const shared::HotKey& key);

}  // namespace launcher
