#pragma once
// The options page, reached from the names page: game windows, paced starts, the game in front,
// desktop shortcuts and the problem report. The switches work on a copy of the names page's
// settings, which Save on the names page then keeps; the action buttons act at once.

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "launcher/character_keys_rule.h"
#include "shared/settings.h"
#include "ui/layout_cursor.h"
#include "ui/page.h"

namespace launcher {

inline constexpr wchar_t kOptionsPageTitle[] = L"More options";
// Wide enough for the longest switch label, ticked and with its ": ON", on one line.
inline constexpr int kOptionsPageWidth = 880;

enum OptionsButton : int {
  kPlacesSwitch = 40,
  kArrangeButton = 41,
  kOneAfterAnotherSwitch = 42,
  kFullSpeedSwitch = 43,
  kShortcutsSwitch = 44,
  kReportButton = 45,
  kOptionsOkButton = 46,
  kOptionsCancelButton = 47,
  kCharacterKeysSwitch = 50,
  kUpdateCheckSwitch = 60,
  kNotificationAreaSwitch = 70,
};

// What the options page's action buttons do; an empty one leaves its button disabled.
struct OptionActions {
  std::function<void(HWND page)> arrangeWindows;
  std::function<void(HWND page)> makeReport;
};

class OptionsPage : public ui::Page {
 public:
  int Layout(int width) override;
  void OnButton(int id) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  // Below the keys' switch while it is on: a field for each character's key and the
  // next-game key, each with what keeps its key from working.
  void AddKeyFields(ui::LayoutCursor& cursor);
  // Takes the keys pressed into the fields into `settings`; a combination that cannot be a
  // key puts the field back to the key it had.
  void ReadKeyFields();

  shared::Settings settings;
  OptionActions actions;
  bool accepted = false;
  // The system's hot-key controls by slot, made by the first layout with the switch on; child
  // windows, destroyed with the page's window.
  std::array<HWND, kKeySlots> keyFields{};
  // What the last layout found keeps each slot's key from working.
  KeyProblems keyProblems{};
};

// The label of a switch: its text, ticked or not, and whether it is on.
std::wstring SwitchLabel(const std::wstring& text, bool on);
// Runs the options page modally over `owner` on a copy of `settings`; true when the user chose
// OK, with `settings` then holding the switches as the user left them.
bool RunOptionsPage(HWND owner, shared::Settings& settings, const OptionActions& actions);

}  // namespace launcher
