#pragma once
// The monitor's decisions that need no window or process: which game belongs to whom, which
// box a window class names, whether a game window's title is already right, where to click.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/character_state.h"
#include "shared/process.h"

namespace launcher {

inline constexpr wchar_t kGameTitlePrefix[] = L"Velmora Chronicles - ";

// One running game process and the box it runs in (empty outside every box).
struct GameProcess {
  DWORD processId = 0;
  std::wstring boxName;
};

// Index n holds the game of character n (1 to 6), 0 when none; the first one listed wins.
using GameTable = std::array<DWORD, shared::kMaxCharacters + 1>;
GameTable BuildGameTable(const std::vector<GameProcess>& games);

// The box of a game process seen in an earlier pass. A process never moves to another box,
// so once its box is known it is not asked again; the id with the creation time names the
// process, since the system reuses ids.
struct KnownBox {
  DWORD processId = 0;
  ULONGLONG createdAt = 0;
  std::wstring boxName;
};
using KnownBoxes = std::vector<KnownBox>;

// The box known for this very process; empty when none is.
std::wstring KnownBoxOf(const KnownBoxes& known, const shared::RunningProcess& process);

// The process list is read again at least once in this many passes, whatever else happened.
inline constexpr int kProcessListEveryPasses = 10;

// Whether a pass reads the process list again: always the first time, when the system gives
// no size or the list's room moved since the last reading, when a tied game ended or cannot be
// watched, and once the last reading is kProcessListEveryPasses passes old.
bool ProcessListDue(bool listedBefore, ULONG lastSize, ULONG size, int passesSinceList, bool tiedGameChanged);

// "Sandbox:<box>:<class>" gives <box>; anything else gives empty.
std::wstring BoxNameFromWindowClass(const std::wstring& className);

// The title without the platform's "[#] " in front and " [#]" behind.
std::wstring WithoutBoxMarks(const std::wstring& title);
bool GameTitleIsRight(const std::wstring& currentTitle, const std::wstring& wanted);

// Whether `duration` ms have passed from the tick count `since` to `now`. A `now` earlier
// than `since` (read before a later pass stored `since`) counts as no time at all: the
// difference of two unsigned tick counts would otherwise wrap to an enormous time.
bool HasElapsed(uint64_t since, uint64_t now, uint64_t duration);

// The mouse lParam for the Cancel button of "Steam Service Error" in a client area of this size.
LPARAM ServiceErrorCancelPoint(int clientWidth, int clientHeight);

}  // namespace launcher
