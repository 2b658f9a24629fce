/*
 * Works out what the tray icon shows, apart from the shell calls. The menu lines come from each
 * character's display state, the tip from the count playing, and a separate rule says which
 * hidden-window events reopen the window.
 */
#include "launcher/tray_rules.h"

#include <windows.h>

namespace launcher {

std::wstring TrayMenuName(const std::wstring& name) {
  std::wstring shown = name;
  if (shown.size() > kTrayNameMost) {
    // For example, a 30-unit name keeps 23 units plus the ellipsis, 24 in all. If unit 22 is a
    // high surrogate and unit 23 its low half, only 22 are kept.
    size_t keep = kTrayNameMost - 1;  // room for the ellipsis
    if (IS_HIGH_SURROGATE(shown[keep - 1]) && IS_LOW_SURROGATE(shown[keep])) --keep;
    shown = shown.substr(0, keep) + L"\u2026";
  }
  // A single "&" would underline the next letter and hide itself.
  std::wstring escaped;
  // Escaping comes after the cut, so a name with "&" can end up longer than kTrayNameMost units.
  for (wchar_t c : shown) {
    if (c == L'&') escaped += L'&';
    escaped += c;
  }
  return escaped;
}

std::vector<TrayMenuItem> TrayMenuItems(const std::vector<TrayCharacter>& characters) {
  std::vector<TrayMenuItem> items;
  int playing = 0;
  // At most kMaxCharacters lines. Character i gets command kTrayCharacterBase + i + 1, so the
  // first is 301.
  for (size_t i = 0; i < characters.size() && i < static_cast<size_t>(shared::kMaxCharacters); ++i) {
    const bool plays = characters[i].state == DisplayState::Playing;
    if (plays) ++playing;
    items.push_back({kTrayCharacterBase + static_cast<int>(i) + 1,
                     (plays ? L"Show " : L"Play ") + TrayMenuName(characters[i].name), true});
  }
  // Pressable while fewer are playing than the list holds. For example, with 3 characters and 3
  // playing, it is grayed.
  items.push_back({kTrayPlayAll, L"Play all", playing < static_cast<int>(characters.size())});
  // An empty item has command 0, which makes it the separator.
  items.push_back({});
  items.push_back({kTrayOpen, L"Open Velmora Dodududi", true});
  items.push_back({kTrayQuit, L"Quit", true});
  return items;
}

std::wstring TrayTip(int playing) {
  // A zero or negative count both read as nobody playing.
  if (playing <= 0) return L"Velmora Dodududi: no character playing";
  if (playing == 1) return L"Velmora Dodududi: 1 character playing";
  return L"Velmora Dodududi: " + std::to_wstring(playing) + L" characters playing";
}

bool OpensHiddenWindow(HiddenEvent event) {
  // Only a shown message or a start that ran out of time opens the window. Every other event
  // leaves it hidden.
  switch (event) {
    case HiddenEvent::MessageShown:
    case HiddenEvent::StartRanOutOfTime:
      return true;
    case HiddenEvent::StartLaunched:
    case HiddenEvent::GameCame:
    case HiddenEvent::GameEnded:
    case HiddenEvent::SteamRestarted:
    case HiddenEvent::SteamClosed:
      break;
  }
  return false;
}

}  // namespace launcher
