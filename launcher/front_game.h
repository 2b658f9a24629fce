#pragma once
// "Let the game in front run at full speed": the other characters' games run at below-normal
// priority and ask Windows to run them efficiently; the game in front, and every game once the
// switch is off, its character gone or the launcher ending, runs normally again.

#include <windows.h>

#include <array>

#include "launcher/character_state.h"
#include "launcher/front_game_rule.h"
#include "shared/handles.h"

namespace launcher {

// The games this launcher lowered, each held open so that the priority goes back to exactly
// that process and never to a later one that reuses its id.
class LoweredGames {
 public:
  LoweredGames() = default;
  ~LoweredGames() { RestoreAll(); }
  LoweredGames(const LoweredGames&) = delete;
  LoweredGames& operator=(const LoweredGames&) = delete;

  // `games` by character number (0: none), as the monitor tied them; `frontProcessId` owns
  // the foreground window. Games of no character are never touched.
  void Update(bool switchOn, const std::array<DWORD, shared::kMaxCharacters + 1>& games, int characterCount,
              DWORD frontProcessId);
  // Every lowered game runs normally again.
  void RestoreAll();
  bool IsLowered(int n) const { return lowered[n].processId != 0; }

 private:
  struct Entry {
    DWORD processId = 0;
    shared::UniqueHandle process;
  };
  void Lower(int n, DWORD processId);
  void Restore(int n);
  std::array<Entry, shared::kMaxCharacters + 1> lowered;
};

// The process that owns the foreground window; 0 when there is none.
DWORD ForegroundProcessId();

}  // namespace launcher
