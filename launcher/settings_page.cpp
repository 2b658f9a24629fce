#include "launcher/settings_page.h"

#include <algorithm>

#include "launcher/launcher_page.h"
#include "launcher/problem_report.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/log.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/layout_cursor.h"
#include "ui/message_page.h"
#include "ui/palette.h"

using namespace shared;

namespace launcher {

namespace {

// Design sizes at 96 DPI.
constexpr int kMargin = 28;
constexpr int kCountButtonWidth = 90;
constexpr int kCountButtonHeight = 48;
constexpr int kCountButtonGap = 12;
constexpr int kFieldHeight = 40;
constexpr int kFieldGap = 14;  // below each name field
constexpr int kSignOutColumn = 150;  // right of a box character's field: a gap, then Sign out
constexpr int kSignOutGap = 12;
constexpr int kOptionHeight = 68;
constexpr int kClosingButtonWidth = 170;
constexpr int kClosingButtonHeight = 54;
constexpr int kClosingButtonGap = 14;
constexpr int kFooterGap = 12;  // above the closing row, in the part that stays in view
// GetWindowTextW's limit: longer than a name may be, so that cleaning sees what was typed.
constexpr int kNameReadLength = 64;

std::wstring CharacterFieldLabel(int k) {
  if (k == 1) return L"Character 1 - your usual Steam account";
  return L"Character " + std::to_wstring(k) + L" - Steam account " + std::to_wstring(k);
}

}  // namespace

std::wstring CloseSteamOptionLabel(bool on) {
  return on ? L"\u2611  Close the extra Steam after the game starts: ON"
            : L"\u2610  Close the extra Steam after the game starts: OFF";
}

std::wstring NamesSavedStatus(bool anySignedOut) {
  return anySignedOut ? L"Saved. Steam has forgotten the account(s) you signed out." : L"Saved.";
}

bool SettingsPage::IsSignedOut(int number) const {
  return std::find(signedOut.begin(), signedOut.end(), number) != signedOut.end();
}

int SettingsPage::Layout(int width) {
  const auto S = [this](int value) { return ui::Scale(value, dpi); };
  const int x = S(kMargin);
  const int w = width - 2 * S(kMargin);
  ui::LayoutCursor cursor(*this, x, w, S(kMargin));

  cursor.AddText(L"Names and characters", 22, true, ui::kText);
  cursor.Skip(16);
  cursor.AddText(L"How many characters do you play at the same time?", 15, ui::kText);
  cursor.Skip(10);
  for (int k = kMinCharacters; k <= kMaxCharacters; ++k) {
    const int left = x + (k - kMinCharacters) * (S(kCountButtonWidth) + S(kCountButtonGap));
    buttons.push_back({kCountButtonBase + k, std::to_wstring(k), L"",
                       k == settings.characterCount ? ui::Blue : ui::Plain, false, true,
                       RECT{left, cursor.y, left + S(kCountButtonWidth), cursor.y + S(kCountButtonHeight)}});
  }
  cursor.y += S(kCountButtonHeight);
  cursor.Skip(22);

  cursor.AddText(L"The names on the buttons (your characters' names, for example):", 15, ui::kText);
  cursor.Skip(10);
  for (int k = 1; k <= kMaxCharacters; ++k) {
    HWND& field = nameEdits[k];
    if (!field) {
      // All six fields are made at once, hidden ones included, so that a name survives the
      // count going down and up again.
      field = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", settings.names[k].c_str(),
                              WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd, nullptr,
                              ui::AppInstance(), nullptr);
      SendMessageW(field, EM_LIMITTEXT, kMaxNameLength, 0);
    }
    SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(ui::GetFont(16, false, dpi)), TRUE);
    // A field that is to be seen is shown where it is placed, once the page is laid out: shown
    // here it would stand for a moment where it was made, in the page's top left corner.
    if (k > settings.characterCount) {
      ShowWindow(field, SW_HIDE);
      continue;
    }

    cursor.AddText(CharacterFieldLabel(k), 13, ui::kSecondaryText);
    cursor.Skip(4);
    const int f = k == 1 ? w : w - S(kSignOutColumn);
    PlaceChild(field, RECT{x, cursor.y, x + f, cursor.y + S(kFieldHeight)});
    if (k >= 2) {
      const bool out = IsSignedOut(k);
      buttons.push_back({kSignOutButtonBase + k, out ? L"Signed out" : L"Sign out", L"", ui::Plain, false, !out,
                         RECT{x + f + S(kSignOutGap), cursor.y, x + w, cursor.y + S(kFieldHeight)}});
    }
    cursor.y += S(kFieldHeight);
    cursor.Skip(kFieldGap);
  }

  cursor.Skip(4);
  cursor.AddText(L"\"Sign out\" makes Steam forget that character's account, so that you can sign in with another one.",
                 12, ui::kSecondaryText);
  cursor.Skip(22);

  const bool on = settings.closeSteamAfterStart;
  ui::Button option{kOptionButton, CloseSteamOptionLabel(on), L"Saves about 1 GB of memory for each extra character",
                    on ? ui::Blue : ui::Plain, false, true, RECT{x, cursor.y, x + w, cursor.y + S(kOptionHeight)}};
  // On a narrow page the words give way, not the box before them or ": ON" / ": OFF" after.
  option.shortenFrom = 3;
  option.shortenCount = option.label.rfind(L": O") - option.shortenFrom;
  buttons.push_back(option);
  cursor.y += S(kOptionHeight);
  cursor.Skip(8);

  cursor.AddText(L"When it is on, Character 2 and up cannot buy from the in-game store or use the Steam overlay "
                 L"(Shift+Tab, Steam chat in the game), and Steam friends do not see them playing. If such a "
                 L"character is disconnected, press its button again to start it. Character 1 always keeps its "
                 L"Steam.",
                 12, ui::kSecondaryText);
  cursor.Skip(22);

  const int J = S(kClosingButtonWidth);
  const int H = S(kClosingButtonHeight);
  // The closing row stays in view when the page is taller than the screen.
  footerTop = cursor.y - S(kFooterGap);
  buttons.push_back({kMoreOptionsButton, L"More options", L"", ui::Plain, false, true,
                     RECT{x, cursor.y, x + J, cursor.y + H}});
  buttons.push_back({kSaveButton, L"Save", L"", ui::Blue, false, true,
                     RECT{x + w - 2 * J - S(kClosingButtonGap), cursor.y, x + w - J - S(kClosingButtonGap), cursor.y + H}});
  buttons.push_back({kCancelButton, L"Cancel", L"", ui::Plain, false, true,
                     RECT{x + w - J, cursor.y, x + w, cursor.y + H}});
  return cursor.y + H + S(kMargin);
}

void SettingsPage::ReadNameFields() {
  for (int k = 1; k <= kMaxCharacters; ++k) {
    if (!nameEdits[k]) continue;
    wchar_t text[kNameReadLength + 1] = {};
    GetWindowTextW(nameEdits[k], text, kNameReadLength + 1);
    settings.names[k] = CleanCharacterName(text, k);
    // The field shows the cleaned name, so that what Save keeps is what the user sees.
    if (settings.names[k] != text) SetWindowTextW(nameEdits[k], settings.names[k].c_str());
  }
}

void SettingsPage::OnButton(int id) {
  if (id == kCancelButton) {
    DestroyWindow(hwnd);
    return;
  }
  ReadNameFields();
  if (id > kCountButtonBase + 1 && id <= kCountButtonBase + kMaxCharacters) {
    settings.characterCount = id - kCountButtonBase;
    Relayout();
  } else if (id == kSaveButton) {
    saved = true;
    DestroyWindow(hwnd);
  } else if (id == kOptionButton) {
    settings.closeSteamAfterStart = !settings.closeSteamAfterStart;
    Relayout();
  } else if (id == kMoreOptionsButton) {
    RunOptionsPage(hwnd, settings, optionActions);
    Relayout();
  } else if (id > kSignOutButtonBase + 1 && id <= kSignOutButtonBase + kMaxCharacters) {
    AskSignOut(id - kSignOutButtonBase);
  }
}

void SettingsPage::AskSignOut(int k) {
  const std::wstring& name = settings.names[k];
  const int choice = ui::ShowMessage(hwnd, L"Sign out " + name + L"?",
                                     L"Steam will forget the account of " + name +
                                         L" on this computer. Its game is closed if it is running.\n\nThe next time "
                                         L"you press Play for it, Steam asks you to sign in again. Your character "
                                         L"itself is not touched.",
                                     {L"Sign out", L"Keep it"}, false);
  if (choice != 0) return;
  signedOut.push_back(k);
  Relayout();
}

LRESULT SettingsPage::OnMessage(UINT message, WPARAM wParam, LPARAM, bool* handled) {
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    *handled = true;
    OnButton(kSaveButton);
    return 0;
  }
  if (message == WM_CTLCOLOREDIT) {
    *handled = true;
    const HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, ui::kText);
    SetBkColor(dc, RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
  }
  return 0;
}

void Launcher::OpenNamesPage() {
  SettingsPage page;
  page.settings = settings;
  page.optionActions.arrangeWindows = [this](HWND) { ArrangeGameWindows(); };
  page.optionActions.makeReport = MakeProblemReportOver;
  if (!page.Create(kNamesPageTitle, 600, 640, hwnd, false, nullptr)) return;
  // While the pages are open the characters' keys are given back: typed into their fields they
  // would otherwise never reach them, and the options page sees which keys other programs hold.
  UnregisterCharacterKeys();
  page.RunModal(hwnd);

  // Emptying a box may wait minutes on the platform: the window answers meanwhile.
  if (!page.signedOut.empty()) {
    RunBoxWait(page.signedOut, [&page] {
      for (int k : page.signedOut) {
        const std::wstring box = BoxName(k);
        WriteLog(L"signing out " + box);
        TerminateBoxPrograms(box);
        DeleteBoxContents(box);
      }
    });
  }
  if (!page.saved && page.signedOut.empty()) {
    RegisterCharacterKeys();
    return;
  }
  if (page.saved) settings = page.settings;
  SaveSettings(settings);  // a failed save is not reported: the settings hold for this run
  RegisterCharacterKeys();
  RefreshPlayShortcuts();
  UpdateTrayIcon();
  statusText = NamesSavedStatus(!page.signedOut.empty());
  Relayout();
}

}  // namespace launcher
