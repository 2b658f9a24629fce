#include "launcher/status_line.h"

#include "launcher/start_texts.h"

namespace launcher {

namespace {

// The lines that tell the character plays; they hold only while it does.
bool SaysPlaying(const std::wstring& status, const std::wstring& name) {
  return status == PlayingStatus(name) || status == AlreadyPlayingStatus(name) || status == SteamClosedStatus(name);
}

// The lines that tell Steam is launching the character's game; they hold while the start is
// armed, and once the game came a newer line has taken their place.
bool SaysStarting(const std::wstring& status, const std::wstring& name) {
  return status == StartingStatus(name) || status == AlmostThereStatus(name);
}

}  // namespace

std::wstring PlayingStatus(const std::wstring& name) { return name + L" is playing. Its window has its name at the top."; }

std::wstring AlmostThereStatus(const std::wstring& name) { return L"Starting " + name + L"... almost there."; }

std::wstring SteamClosedStatus(const std::wstring& name) {
  return L"The extra Steam of " + name + L" was closed to save memory; its game plays on.";
}

std::wstring DidNotStartStatus(const std::wstring& name) {
  return name + L" did not start. Look for a Steam window that asks something, or press its button again.";
}

std::wstring GameEndedStatus(const std::wstring& name) { return L"The game of " + name + L" has ended."; }

std::wstring OutdatedStatusReplacement(const std::wstring& status, const std::vector<NamedState>& characters) {
  const NamedState* spokenOf = nullptr;
  for (const NamedState& character : characters) {
    // A start that ran out of time and whose game came late all the same.
    if (status == DidNotStartStatus(character.name) && character.state == DisplayState::Playing) {
      return PlayingStatus(character.name);
    }
    const bool playing = SaysPlaying(status, character.name);
    const bool starting = SaysStarting(status, character.name);
    if (!playing && !starting) continue;
    // Two characters may share a name: the line holds while either of them bears it out.
    if (playing && character.state == DisplayState::Playing) return L"";
    if (starting && character.state != DisplayState::Idle) return L"";
    spokenOf = &character;
  }
  if (!spokenOf) return L"";
  return SaysPlaying(status, spokenOf->name) ? GameEndedStatus(spokenOf->name) : DidNotStartStatus(spokenOf->name);
}

}  // namespace launcher
