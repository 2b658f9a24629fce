/*
 * Decisions for the monitor pass that work only on the values handed in, with no window or process
 * calls, so each result follows from its arguments alone.
 */
#include "launcher/monitor_rules.h"

#include "shared/box_names.h"

using namespace shared;

namespace launcher {

GameTable BuildGameTable(const std::vector<GameProcess>& games) {
  GameTable table{};
  for (const GameProcess& game : games) {
    // A game outside every box, or in a box whose number falls outside 1 to kMaxCharacters, is
    // dropped; the table[k] == 0 test keeps the first game listed for a character.
    const int k = BoxNumber(game.boxName);
    if (k >= 1 && k <= kMaxCharacters && table[k] == 0) table[k] = game.processId;
  }
  return table;
}

std::wstring KnownBoxOf(const KnownBoxes& known, const RunningProcess& process) {
  for (const KnownBox& entry : known) {
    if (entry.processId == process.id && entry.createdAt == process.createdAt) return entry.boxName;
  }
  return {};
}

bool ProcessListDue(bool listedBefore, ULONG lastSize, ULONG size, int passesSinceList, bool tiedGameChanged) {
  // With kProcessListEveryPasses at 10, a passesSinceList of 9 already makes the list due, so a
  // count of 0 to 8 alone never does.
  return !listedBefore || size == 0 || size != lastSize || tiedGameChanged ||
         passesSinceList + 1 >= kProcessListEveryPasses;
}

std::wstring BoxNameFromWindowClass(const std::wstring& className) {
  static const std::wstring kPrefix = L"Sandbox:";
  if (className.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  const size_t colon = className.find(L':', kPrefix.size());
  // With no second colon there is no box name; "Sandbox:abc:Win" gives "abc", and "Sandbox::Win"
  // gives empty.
  if (colon == std::wstring::npos) return {};
  return className.substr(kPrefix.size(), colon - kPrefix.size());
}

std::wstring WithoutBoxMarks(const std::wstring& title) {
  std::wstring text = title;
  if (text.compare(0, 4, L"[#] ") == 0) text.erase(0, 4);
  // The size test keeps the tail compare inside the string; "[#] Abc [#]" becomes "Abc".
  if (text.size() > 3 && text.compare(text.size() - 4, 4, L" [#]") == 0) text.erase(text.size() - 4);
  return text;
}

bool GameTitleIsRight(const std::wstring& currentTitle, const std::wstring& wanted) {
  return WithoutBoxMarks(currentTitle) == wanted;
}

// Example: since 1000, now 21000 and duration 20000 give true; now 20999 gives false.
bool HasElapsed(uint64_t since, uint64_t now, uint64_t duration) { return now >= since && now - since >= duration; }

LPARAM ServiceErrorCancelPoint(int clientWidth, int clientHeight) {
  const int x = clientWidth * 584 / 1000;
  const int y = clientHeight * 776 / 1000;
  // x goes in the low word and y in the high word; a client 500 wide gives x = 500 * 584 / 1000 =
  // 292.
  return static_cast<LPARAM>(static_cast<WORD>(x)) | (static_cast<LPARAM>(static_cast<WORD>(y)) << 16);
}

}  // namespace launcher
