#pragma once
// The run-time record of one character. Nothing of it is stored: a new launcher rebuilds it
// from the running processes and windows. Tick counts are GetTickCount64 milliseconds, 0 = not armed.

#include <windows.h>

#include <cstdint>

#include "shared/settings.h"  // kMaxCharacters

namespace launcher {

struct CharacterState {
  DWORD gameProcessId = 0;
  uint64_t startDeadline = 0;   // a start is under way and fails at this time
  uint64_t promptDeadline = 0;  // until then Steam's pop-ups are closed and its window minimised
  bool signInShown = false;
  bool steamMinimized = false;
  bool accountChecked = false;
  int serviceErrorCount = 0;
  int restartCount = 0;
  bool startTimedOut = false;
  uint64_t nextStallCheck = 0;
  uint64_t gameSeenAt = 0;
  bool steamClosed = false;
};

enum class DisplayState { Idle, Starting, Playing };

inline DisplayState DisplayStateOf(const CharacterState& state) {
  if (state.gameProcessId != 0) return DisplayState::Playing;
  return state.startDeadline != 0 ? DisplayState::Starting : DisplayState::Idle;
}

// The end-to-end tests run failed and stalled starts against a second, test-only build of the
// launcher whose waits are thirty times shorter; the shipped program is built without it.
#ifdef VELMORA_SHORT_DEADLINES
inline constexpr uint64_t kDeadlineDivisor = 30;
#else
inline constexpr uint64_t kDeadlineDivisor = 1;
#endif
// A start fails after three minutes; Steam's pop-ups are dealt with for five.
inline constexpr uint64_t kStartTimeMs = 180000 / kDeadlineDivisor;
inline constexpr uint64_t kPromptTimeMs = 300000 / kDeadlineDivisor;

}  // namespace launcher
