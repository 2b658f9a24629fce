#include "launcher/front_game.h"

#include "launcher/launcher_page.h"
#include "shared/log.h"

using namespace shared;

namespace launcher {

namespace {

// EcoQoS: Windows may run the process's threads slower and on efficient cores. A control mask of
// 0 hands the choice back to Windows, as before the launcher touched the game.
void SetEfficiencyMode(HANDLE process, bool on) {
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  state.ControlMask = on ? PROCESS_POWER_THROTTLING_EXECUTION_SPEED : 0;
  state.StateMask = on ? PROCESS_POWER_THROTTLING_EXECUTION_SPEED : 0;
  // Refused by systems without it: the priority class alone then does the work.
  SetProcessInformation(process, ProcessPowerThrottling, &state, sizeof state);
}

}  // namespace

void LoweredGames::Update(bool switchOn, const std::array<DWORD, kMaxCharacters + 1>& games, int characterCount,
                          DWORD frontProcessId) {
  for (int n = 1; n <= kMaxCharacters; ++n) {
    const DWORD game = games[n];
    // The game lowered earlier is no longer this character's (it ended, or another took its
    // place): it gets its priority back before anything else happens to the character.
    if (lowered[n].processId != 0 && lowered[n].processId != game) Restore(n);
    const bool tied = game != 0 && n <= characterCount;
    switch (GamePriorityChange(switchOn, tied, game != 0 && game == frontProcessId, IsLowered(n))) {
      case PriorityChange::Lower: Lower(n, game); break;
      case PriorityChange::Restore: Restore(n); break;
      case PriorityChange::None: break;
    }
  }
}

void LoweredGames::RestoreAll() {
  for (int n = 1; n <= kMaxCharacters; ++n) {
    if (IsLowered(n)) Restore(n);
  }
}

void LoweredGames::Lower(int n, DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  // A game that cannot be opened is left as it is; the next pass tries again.
  if (!process || !SetPriorityClass(process.Get(), BELOW_NORMAL_PRIORITY_CLASS)) return;
  SetEfficiencyMode(process.Get(), true);
  WriteLog(L"game of character " + std::to_wstring(n) + L" runs in the background at lower priority");
  lowered[n].processId = processId;
  lowered[n].process = std::move(process);
}

void LoweredGames::Restore(int n) {
  Entry& entry = lowered[n];
  // An ended game needs nothing: setting it fails harmlessly.
  SetPriorityClass(entry.process.Get(), NORMAL_PRIORITY_CLASS);
  SetEfficiencyMode(entry.process.Get(), false);
  entry.process.Reset();
  entry.processId = 0;
}

DWORD ForegroundProcessId() {
  const HWND front = GetForegroundWindow();
  if (!front) return 0;
  DWORD processId = 0;
  GetWindowThreadProcessId(front, &processId);
  return processId;
}

void Launcher::UpdateGamePriorities() {
  std::array<DWORD, kMaxCharacters + 1> games{};
  for (int n = 1; n <= kMaxCharacters; ++n) games[n] = characters[n].gameProcessId;
  // Without the switch and with nothing lowered there is nothing to do, not even a look at
  // the foreground window.
  bool anyLowered = false;
  for (int n = 1; n <= kMaxCharacters; ++n) anyLowered = anyLowered || loweredGames.IsLowered(n);
  if (!settings.frontGameFullSpeed && !anyLowered) return;
  loweredGames.Update(settings.frontGameFullSpeed, games, settings.characterCount, ForegroundProcessId());
}

}  // namespace launcher
