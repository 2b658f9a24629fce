#pragma once
// The running games as the monitor follows them from pass to pass. The system's process list
// is the one costly question of a pass (under Wine about 45 microseconds per process on the
// computer), so it is asked only when something may have changed: when the room the list takes
// moved, when a game tied to a character ended, and at least every few passes besides.

#include <windows.h>

#include <array>
#include <vector>

#include "launcher/monitor_rules.h"
#include "shared/handles.h"
#include "shared/process.h"

namespace launcher {

struct GameWatch {
  ULONG listSize = 0;                         // the list's room when it was last read
  int passesSinceList = 0;
  bool listed = false;                        // a list has been read at all
  std::vector<shared::RunningProcess> games;  // the game processes of that list, in its order
  KnownBoxes knownBoxes;                      // their boxes, once known
  // The tied games held open: an ended one is seen without the list, and its id cannot be
  // reused by another process while it is held.
  std::array<DWORD, shared::kMaxCharacters + 1> heldIds{};
  std::array<shared::UniqueHandle, shared::kMaxCharacters + 1> held;
};

// The game table of this pass: character n's game, 0 when none.
GameTable WatchGames(GameWatch& watch);

}  // namespace launcher
