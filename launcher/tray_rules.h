#pragma once
// What the launcher's notification-area icon offers, apart from Win32: the menu's lines from
// the characters' states, the icon's tip, and which happenings open the hidden window.

#include <string>
#include <vector>

#include "launcher/character_state.h"

namespace launcher {

// Commands of the icon's menu, as WM_COMMAND ids sent to the launcher's window.
enum TrayCommand : int {
  kTrayCharacterBase = 300,  // 301 to 306: characters 1 to 6, as their buttons
  kTrayPlayAll = 310,
  kTrayOpen = 311,
  kTrayQuit = 312,
};

// One line of the icon's menu; a separator has command 0 and no text.
struct TrayMenuItem {
  int command = 0;
  std::wstring text;  // as the menu shows it: an "&" doubled, so it is no shortcut mark
  bool enabled = true;
};

struct TrayCharacter {
  std::wstring name;
  DisplayState state = DisplayState::Idle;
};

// The most characters of a name the menu shows; a longer one ends with an ellipsis.
inline constexpr size_t kTrayNameMost = 24;

// The name as a menu line shows it: whole where it fits, else cut (never inside a character
// made of two code units) and ended with an ellipsis; "&" doubled.
std::wstring TrayMenuName(const std::wstring& name);
// "Play <name>" or "Show <name>" for each shown character (as its button would), "Play all"
// (pressable while somebody is not playing, as the page's button), "Open Velmora Dodududi"
// and "Quit". `characters` are characters 1 to the count, in order.
std::vector<TrayMenuItem> TrayMenuItems(const std::vector<TrayCharacter>& characters);
// The icon's tip: how many characters are playing.
std::wstring TrayTip(int playing);

// What can happen while the window is hidden in the notification area.
enum class HiddenEvent {
  MessageShown,      // a message the launcher shows: a failed start, a question, a warning
  StartRanOutOfTime, // a start declared failed by the monitor
  StartLaunched,     // Steam was asked to launch a character's game
  GameCame,          // a character's game came up
  GameEnded,
  SteamRestarted,    // a stalled box Steam started again
  SteamClosed,       // a box Steam closed to save memory
};
// Whether it opens the window: whatever waits for the player or tells of a failure does, so
// that nothing waits unseen; what goes as it should does not.
bool OpensHiddenWindow(HiddenEvent event);

}  // namespace launcher
