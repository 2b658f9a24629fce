/*
 * Lays out the options page from top to bottom with a LayoutCursor: headings, switch rows tied to
 * Settings flags, action buttons, the key fields, and an OK and Cancel row. OnButton flips the
 * flag behind a switch and lays the page out again, so its label and colour follow. RunOptionsPage
 * runs the page modally on a copy of the caller's settings and writes that copy back only when OK
 * was chosen.
 */
#include "launcher/options_page.h"

#include <cwchar>

#include "ui/dpi.h"
#include "ui/layout_cursor.h"
#include "ui/palette.h"

using namespace shared;

namespace launcher {

namespace {

// Design sizes at 96 DPI.
constexpr int kMargin = 28;
constexpr int kSwitchHeight = 56;
constexpr int kActionHeight = 48;
constexpr int kGap = 8;
constexpr int kSectionGap = 20;
constexpr int kClosingButtonWidth = 170;
constexpr int kClosingButtonHeight = 54;
constexpr int kFooterGap = 12;  // above the closing row, in the part that stays in view

// The pointer to a Settings bool lets one addSwitch lambda read any flag; id is the value OnButton
// switches on.
struct SwitchRow {
  int id;
  bool Settings::*field;
  const wchar_t* text;
  const wchar_t* sublabel;
};

}  // namespace

// SwitchLabel(L"Abc", true) gives a ticked box, two spaces, then "Abc: ON".
std::wstring SwitchLabel(const std::wstring& text, bool on) {
  return (on ? L"\u2611  " : L"\u2610  ") + text + (on ? L": ON" : L": OFF");
}

int OptionsPage::Layout(int width) {
  const auto S = [this](int value) { return ui::Scale(value, dpi); };
  const int x = S(kMargin);
  const int w = width - 2 * S(kMargin);
  ui::LayoutCursor cursor(*this, x, w, S(kMargin));

  const auto addSwitch = [&](const SwitchRow& row) {
    const bool on = settings.*row.field;
    ui::Button button{row.id, SwitchLabel(row.text, on), row.sublabel, on ? ui::Blue : ui::Plain, false, true,
                      RECT{x, cursor.y, x + w, cursor.y + S(kSwitchHeight)}};
    // On a page narrower than designed (a high DPI on a small screen) the words give way, not
    // the box before them or ": ON" / ": OFF" after them, which tell the switch's state.
    button.shortenFrom = SwitchLabel(L"", on).find(L':');
    // With empty text, the ':' comes straight after the box and its two spaces, so shortenFrom is
    // 3, the first character of the text. shortenCount covers only the text, so only the words can
    // be shortened.
    button.shortenCount = std::wcslen(row.text);
    buttons.push_back(button);
    cursor.y += S(kSwitchHeight) + S(kGap);
  };
  const auto addAction = [&](int id, const wchar_t* label, bool available) {
    buttons.push_back({id, label, L"", ui::Plain, false, available,
                       RECT{x, cursor.y, x + w, cursor.y + S(kActionHeight)}});
    cursor.y += S(kActionHeight) + S(kGap);
  };
  const auto addHeading = [&](const wchar_t* text) {
    // The row above has already added kGap, so this adds only the difference: at 96 DPI, 8 + 12 =
    // 20 between the row and the heading.
    cursor.y += S(kSectionGap) - S(kGap);
    cursor.AddText(text, 15, true, ui::kText);
    cursor.y += S(kGap);
  };

  cursor.AddText(L"More options", 22, true, ui::kText);

  addHeading(L"Game windows");
  addSwitch({kPlacesSwitch, &Settings::restoreWindowPlaces, L"Put each character's game window back where it was",
             L"Each game window opens where you left it last time"});
  // A std::function converts to true only when it holds a target, so an action given no function
  // gets a disabled button.
  addAction(kArrangeButton, L"Arrange the game windows now", static_cast<bool>(actions.arrangeWindows));

  addHeading(L"Starting");
  addSwitch({kOneAfterAnotherSwitch, &Settings::startOneAfterAnother, L"Start characters one after another",
             L"\"Play all\" waits for each game window before the next start"});
  addSwitch({kFullSpeedSwitch, &Settings::frontGameFullSpeed, L"Let the game in front run at full speed",
             L"The other characters' games run slower in the background"});
  addSwitch({kShortcutsSwitch, &Settings::characterShortcuts, L"Put a desktop shortcut for each character",
             L"Each shortcut starts its character straight away"});
  addSwitch({kCharacterKeysSwitch, &Settings::characterKeysOn, L"Keys bring a character's game to the front",
             L"Each character's game comes in front with its own key, or starts"});
  // The key fields come straight below their switch, and AddKeyFields hides them when the switch
  // is off.
  AddKeyFields(cursor);
  addHeading(L"Updates");
  addSwitch({kUpdateCheckSwitch, &Settings::checkForUpdates, L"Look for a new version once a day",
             L"Asks our server whether there is a newer launcher, and sends nothing else"});

  addHeading(L"The launcher's window");
  addSwitch({kNotificationAreaSwitch, &Settings::keepInNotificationArea,
             L"Keep the launcher in the notification area when I close its window",
             L"Its icon's menu starts and shows the characters; \"Quit\" there ends the launcher"});

  addHeading(L"Problems");
  addAction(kReportButton, L"Make a problem report", static_cast<bool>(actions.makeReport));
  cursor.AddText(L"The report is a zip file on your desktop with the launcher's log and settings, for support. It "
                 L"holds no password.",
                 12, ui::kSecondaryText);
  cursor.y += S(kSectionGap);

  const int J = S(kClosingButtonWidth);
  const int H = S(kClosingButtonHeight);
  // "OK" and "Cancel" stay in view when the page is taller than the screen.
  footerTop = cursor.y - S(kFooterGap);
  // OK sits left of Cancel with S(14) between them: at 96 DPI, OK spans w - 354 to w - 184 from x,
  // and Cancel spans w - 170 to w.
  buttons.push_back({kOptionsOkButton, L"OK", L"", ui::Blue, false, true,
                     RECT{x + w - 2 * J - S(14), cursor.y, x + w - J - S(14), cursor.y + H}});
  buttons.push_back({kOptionsCancelButton, L"Cancel", L"", ui::Plain, false, true,
                     RECT{x + w - J, cursor.y, x + w, cursor.y + H}});
  // The result is the page's full content height, with the bottom margin included.
  return cursor.y + H + S(kMargin);
}

void OptionsPage::OnButton(int id) {
  // Switches fall through to Relayout so their labels redraw; actions and the closing buttons
  // return without it.
  switch (id) {
    case kPlacesSwitch: settings.restoreWindowPlaces = !settings.restoreWindowPlaces; break;
    case kOneAfterAnotherSwitch: settings.startOneAfterAnother = !settings.startOneAfterAnother; break;
    case kFullSpeedSwitch: settings.frontGameFullSpeed = !settings.frontGameFullSpeed; break;
    case kShortcutsSwitch: settings.characterShortcuts = !settings.characterShortcuts; break;
    case kCharacterKeysSwitch:
      // The fields are read before the flip, so keys pressed into them are kept in settings when
      // the switch hides the fields.
      ReadKeyFields();
      settings.characterKeysOn = !settings.characterKeysOn;
      break;
    case kUpdateCheckSwitch: settings.checkForUpdates = !settings.checkForUpdates; break;
    case kNotificationAreaSwitch: settings.keepInNotificationArea = !settings.keepInNotificationArea; break;
    case kArrangeButton:
      if (actions.arrangeWindows) actions.arrangeWindows(hwnd);
      return;
    case kReportButton:
      if (actions.makeReport) actions.makeReport(hwnd);
      return;
    case kOptionsOkButton:
      // The fields' last keys go into settings before the page counts as accepted.
      ReadKeyFields();
      accepted = true;
      DestroyWindow(hwnd);
      return;
    case kOptionsCancelButton:
      DestroyWindow(hwnd);
      return;
    default: return;
  }
  Relayout();
}

bool RunOptionsPage(HWND owner, Settings& settings, const OptionActions& actions) {
  OptionsPage page;
  // The page works on its own copy, so Cancel, closing the window or a failed Create leaves the
  // caller's settings as they were.
  page.settings = settings;
  page.actions = actions;
  if (!page.Create(kOptionsPageTitle, kOptionsPageWidth, 700, owner, false, nullptr)) return false;
  page.RunModal(owner);
  if (page.accepted) settings = page.settings;
  return page.accepted;
}

}  // namespace launcher
