#pragma once
// "Play all" one character after another: when the next character may start, from what the
// previous start has come to. Pure rule; the launcher feeds it from its passes.

#include <cstdint>
#include <string>

#include "launcher/character_state.h"

namespace launcher {

// However fast a game window comes up, the next start waits this long after the previous one:
// two Steams starting in the same seconds slow each other down.
inline constexpr uint64_t kPacedStartGapMs = 10000 / kDeadlineDivisor;
// A game window that has not come up by then will not hold up the others any longer; the same
// time after which the monitor declares a start failed.
inline constexpr uint64_t kPacedStartCapMs = kStartTimeMs;

// What the previous start has come to, as a pass sees it.
struct PreviousStart {
  uint64_t startedAt = 0;    // tick count when its Steam was asked to launch the game
  bool windowUp = false;     // the monitor tied its game and the game's window is shown
  bool failed = false;       // it is neither starting nor playing any more
};

enum class PaceVerdict {
  Wait,            // too soon, or the previous game is still on its way
  WindowUp,        // the previous game's window is up
  PreviousFailed,  // the previous start failed
  CapReached,      // the previous start took longer than the cap
};

PaceVerdict NextStartVerdict(const PreviousStart& previous, uint64_t now);

// The status line while the next character waits: "<next> starts when <previous>'s game is up."
std::wstring PacedWaitStatus(const std::wstring& nextName, const std::wstring& previousName);
// Why the wait ended, for the log: what became of the previous character's start.
std::wstring PaceVerdictReason(PaceVerdict verdict);

}  // namespace launcher
