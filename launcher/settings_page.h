#pragma once
// The names page: how many characters to show, their names, the close-Steam option and the
// sign-out of box characters. Works on a copy of the launcher's settings; the launcher applies
// the result once the page has ended.

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "launcher/options_page.h"
#include "shared/settings.h"
#include "ui/page.h"

namespace launcher {

inline constexpr wchar_t kNamesPageTitle[] = L"Names and characters";

enum SettingsButton : int {
  kCountButtonBase = 10,  // 12 to 16: the counts 2 to 6
  kSaveButton = 20,
  kCancelButton = 21,
  kOptionButton = 22,
  kMoreOptionsButton = 23,
  kSignOutButtonBase = 30,  // 32 to 36: characters 2 to 6
};

class SettingsPage : public ui::Page {
 public:
  int Layout(int width) override;
  void OnButton(int id) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  // Takes the names typed so far, cleaned, into `settings`.
  void ReadNameFields();
  bool IsSignedOut(int number) const;

  shared::Settings settings;
  OptionActions optionActions;  // what the options page's action buttons do
  bool saved = false;
  std::vector<int> signedOut;   // in the order the user confirmed them
  // By character number, index 0 unused; child windows, destroyed with the page's window.
  std::array<HWND, shared::kMaxCharacters + 1> nameEdits{};

 private:
  void AskSignOut(int number);
};

// The label of the option button, ticked or not.
std::wstring CloseSteamOptionLabel(bool on);
// The launcher's status line after the names page ended with changes.
std::wstring NamesSavedStatus(bool anySignedOut);

}  // namespace launcher
