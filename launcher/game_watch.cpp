#include "launcher/game_watch.h"

#include "shared/platform.h"
#include "shared/steam.h"

using namespace shared;

namespace launcher {

namespace {

bool AnyHeldGameEnded(const GameWatch& watch) {
  for (const UniqueHandle& game : watch.held) {
    if (game && WaitForSingleObject(game.Get(), 0) == WAIT_OBJECT_0) return true;
  }
  return false;
}

// Boxes already known are not asked again; a game outside every box is asked in every pass,
// since a program started in a box may name its box only a moment after it starts.
GameTable TableOf(GameWatch& watch) {
  std::vector<GameProcess> games;
  KnownBoxes stillRunning;
  for (const RunningProcess& process : watch.games) {
    std::wstring box = KnownBoxOf(watch.knownBoxes, process);
    if (box.empty()) box = ProcessBoxName(process.id);
    if (!box.empty()) stillRunning.push_back({process.id, process.createdAt, box});
    games.push_back({process.id, std::move(box)});
  }
  watch.knownBoxes = std::move(stillRunning);
  return BuildGameTable(games);
}

void HoldTiedGames(GameWatch& watch, const GameTable& table) {
  for (int n = 1; n <= kMaxCharacters; ++n) {
    if (watch.heldIds[n] == table[n]) continue;
    watch.held[n].Reset();
    watch.heldIds[n] = table[n];
    // A game that cannot be opened is not held: the list is then read again in every pass.
    if (table[n] != 0) watch.held[n].Reset(OpenProcess(SYNCHRONIZE, FALSE, table[n]));
  }
}

}  // namespace

GameTable WatchGames(GameWatch& watch) {
  const ULONG size = ProcessListSize();
  bool unheld = false;
  for (int n = 1; n <= kMaxCharacters; ++n) unheld = unheld || (watch.heldIds[n] != 0 && !watch.held[n]);
  if (ProcessListDue(watch.listed, watch.listSize, size, watch.passesSinceList, unheld || AnyHeldGameEnded(watch))) {
    // The room is read before the list: a change in between shows in the next pass.
    watch.listSize = size;
    watch.passesSinceList = 0;
    watch.listed = true;
    watch.games.clear();
    for (RunningProcess& process : ListProcesses()) {
      if (_wcsicmp(process.exeName.c_str(), kGameExeName) == 0) watch.games.push_back(std::move(process));
    }
  } else {
    ++watch.passesSinceList;
  }
  const GameTable table = TableOf(watch);
  HoldTiedGames(watch, table);
  return table;
}

}  // namespace launcher
