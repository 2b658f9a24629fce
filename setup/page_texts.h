#pragma once
// What the setup page says, by mode, state and result: kept apart from the window so the
// choices can be checked directly.

#include <windows.h>

#include <string>
#include <vector>

namespace setup {

enum SetupState : int { Offer = 0, Working = 1, Done = 2, Failed = 3 };

// One paragraph of the page, with the gap added below it.
struct PageText {
  std::wstring text;
  int points = 15;
  bool bold = false;
  COLORREF colour = RGB(36, 30, 24);
  int gapAfter = 0;
};
// One of the (at most two) buttons; `left` places it at the left edge, else at the right.
struct PageButton {
  int id = 0;
  std::wstring label;
  int style = 0;
  bool left = true;
};
struct PageContents {
  std::vector<PageText> texts;
  std::vector<PageButton> buttons;
};

// What the offer shows about the computer's Steam and game.
struct FoundSoftware {
  bool steam = false;
  bool game = false;
};

PageContents SetupPageContents(bool removeMode, int state, int result, const FoundSoftware& found);
std::wstring FailureText(bool removeMode, int result);

// Button ids of the page.
inline constexpr int kStartJobButton = 1;
inline constexpr int kCancelButton = 2;
inline constexpr int kStartLauncherButton = 3;
inline constexpr int kCloseButton = 4;
inline constexpr int kGetSteamButton = 5;

}  // namespace setup
