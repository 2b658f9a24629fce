#pragma once
// The status lines the monitor writes about one character, and the rule that keeps the status
// line from telling more than the buttons do: a line that says a character plays, or is being
// started, goes once that character's state no longer bears it out.

#include <string>
#include <vector>

#include "launcher/character_state.h"

namespace launcher {

std::wstring PlayingStatus(const std::wstring& name);
std::wstring AlmostThereStatus(const std::wstring& name);
std::wstring SteamClosedStatus(const std::wstring& name);
std::wstring DidNotStartStatus(const std::wstring& name);
// Said in place of a line that had the character playing, once its game is gone.
std::wstring GameEndedStatus(const std::wstring& name);

struct NamedState {
  std::wstring name;
  DisplayState state = DisplayState::Idle;
};

// What replaces `status` when it speaks of a character of `characters` as playing or starting
// and no character of that name is so any more, or says it did not start while it plays; empty
// when the line still holds (or speaks of nobody's run).
std::wstring OutdatedStatusReplacement(const std::wstring& status, const std::vector<NamedState>& characters);

}  // namespace launcher
