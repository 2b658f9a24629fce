#include "launcher/launcher_page.h"

#include "launcher/roster_layout.h"
#include "launcher/roster_texts.h"
#include "launcher/window_scan.h"
#include "ui/dpi.h"
#include "ui/layout_cursor.h"
#include "ui/message_page.h"
#include "ui/palette.h"

using namespace shared;

namespace launcher {

int Launcher::Layout(int width) {
  const int designed = LayOutRoster(width, RosterMetricsFor(settings.characterCount));
  if (designed <= MaxClientHeight()) return designed;
  // A screen too low for the page as designed gets the denser arrangement; what still does not
  // fit scrolls, with the names and help buttons and the status line kept in view.
  texts.clear();
  buttons.clear();
  banner = {};
  footerTop = 0;
  return LayOutRoster(width, CompactRosterMetricsFor(settings.characterCount));
}

int Launcher::LayOutRoster(int width, const RosterMetrics& metrics) {
  const auto S = [this](int value) { return ui::Scale(value, dpi); };
  const int k = settings.characterCount;
  const int x = S(28);
  const int w = width - 2 * S(28);

  const int bannerHeight = metrics.quarterBanner ? width / 4 : S(metrics.bannerHeight);
  banner = RECT{0, 0, width, bannerHeight};
  ui::LayoutCursor cursor(*this, x, w, bannerHeight + S(16));

  if (metrics.showIntro) {
    cursor.AddText(L"Press a button to start a character. Each character uses its own Steam account.", 15,
                   ui::kSecondaryText);
    cursor.y += S(16);
  }
  const int B = S(metrics.buttonHeight);
  const int G = S(metrics.gap);

  int playing = 0;
  for (int n = 1; n <= k; ++n) {
    const ButtonCaption caption = CharacterCaption(characters[n], n, settings.names[n]);
    ui::Button button{kCharacterButtonBase + n, caption.label, caption.sublabel, caption.style, true, true,
                      RECT{x, cursor.y, x + w, cursor.y + B}};
    // A long name gives way, not "is playing" or "Play" around it.
    button.shortenFrom = caption.nameFrom;
    button.shortenCount = caption.nameCount;
    buttons.push_back(button);
    cursor.y += B + G;
    if (DisplayStateOf(characters[n]) == DisplayState::Playing) ++playing;
  }

  if (metrics.showAddButton) {
    buttons.push_back({kAddCharacterButton, L"+  Add another character", L"", ui::Plain, false, true,
                       RECT{x, cursor.y, x + w, cursor.y + S(48)}});
    cursor.y += S(48) + G + S(6);
  }

  const int P = S(metrics.playAllHeight);
  const bool anyoneLeft = playing < k;
  buttons.push_back({kPlayAllButton, PlayAllLabel(k), L"Starts every character that is not playing yet",
                     anyoneLeft ? ui::Green : ui::Grey, true, anyoneLeft, RECT{x, cursor.y, x + w, cursor.y + P}});
  cursor.y += P + S(20);

  footerTop = cursor.y - S(10);
  const int K = (w - S(14)) / 2;
  buttons.push_back({kNamesButton, L"Names and characters", L"", ui::Plain, false, true,
                     RECT{x, cursor.y, x + K, cursor.y + S(52)}});
  buttons.push_back({kHelpButton, L"Help", L"", ui::Plain, false, true,
                     RECT{x + w - K, cursor.y, x + w, cursor.y + S(52)}});
  cursor.y += S(52) + S(18);

  if (updateSchedule.versionReady) {
    cursor.AddText(L"Version " + readyUpdate.version + L" is ready.", 14, true, ui::kText);
    cursor.y += S(6);
    buttons.push_back({kUpdateNowButton, L"Update now", L"", ui::Blue, false, true,
                       RECT{x, cursor.y, x + K, cursor.y + S(44)}});
    buttons.push_back({kWhatsNewButton, L"What's new", L"", ui::Plain, false, true,
                       RECT{x + w - K, cursor.y, x + w, cursor.y + S(44)}});
    cursor.y += S(44) + S(14);
  }

  if (!statusText.empty()) {
    cursor.AddText(statusText, 14, ui::kText);
    cursor.y += S(8);
  }
  cursor.AddText(L"You can close this window: the games keep running.", 12, ui::kSecondaryText);
  return cursor.y + S(20);
}

void Launcher::OnButton(int id) {
  // While "Play all" paces its starts, pressing it again leaves the wait; other buttons do
  // nothing meanwhile, as during any other wait.
  if (PacedWaitUnderWay()) {
    if (id == kPlayAllButton) LeavePacedWait();
    return;
  }
  // A click while a start waits would start a character a second time or change the settings
  // the start works from; while a box is restarted or signed out, it would start or sign out
  // the box its wait is working on.
  if (WaitUnderWay()) return;
  if (id > kCharacterButtonBase && id <= kCharacterButtonBase + kMaxCharacters) {
    StartCharacter(id - kCharacterButtonBase);
  } else if (id == kPlayAllButton) {
    PlayAll();
  } else if (id == kNamesButton) {
    OpenNamesPage();
  } else if (id == kHelpButton) {
    ShowHelp();
  } else if (id == kAddCharacterButton) {
    AddCharacter();
  } else if (id == kUpdateNowButton) {
    UpdateNow();
  } else if (id == kWhatsNewButton) {
    ShowWhatsNew();
  }
  if (closeAfterStart) Quit();
}

void Launcher::OnTimer(UINT_PTR) {
  MonitorPass(false);
  LookForUpdateWhenDue(GetTickCount64());
}

void Launcher::OnClose() {
  // With the switch on, the window only goes out of sight; the icon's "Quit" ends the launcher.
  if (settings.keepInNotificationArea) {
    HideInTray();
    return;
  }
  Quit();
}

void Launcher::Quit() {
  // A paced "Play all" only waits: the games it started keep running, and the close follows it.
  if (PacedWaitUnderWay()) {
    closeAfterStart = true;
    LeavePacedWait();
    return;
  }
  // The start or wait in progress still uses this window and this page: the close comes after it.
  if (WaitUnderWay()) {
    closeAfterStart = true;
    return;
  }
  // The games and every Steam keep running: closing only ends this window and its loop. Games
  // this launcher slowed down run at full speed again, since nothing would restore them later.
  loweredGames.RestoreAll();
  UnregisterCharacterKeys();
  // A version the player left waiting is downloaded again by the next launcher: nothing is kept.
  ForgetReadyUpdate();
  RemoveTrayIcon(trayIcon);
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
  PostQuitMessage(0);
}

void Launcher::PlayAll() {
  int previous = 0;  // the last character this press started, for a paced start
  uint64_t previousStartedAt = 0;
  for (int n = 1; n <= settings.characterCount; ++n) {
    if (DisplayStateOf(characters[n]) != DisplayState::Idle) continue;
    if (settings.startOneAfterAnother && previous != 0) {
      if (!WaitForPacedStart(previous, previousStartedAt, n) || closeAfterStart) break;
      // The wait let the monitor run: the character may have come up meanwhile.
      if (DisplayStateOf(characters[n]) != DisplayState::Idle) continue;
    }
    if (!StartCharacter(n) || closeAfterStart) break;
    previous = n;
    previousStartedAt = GetTickCount64();
  }
}

void Launcher::AddCharacter() {
  if (settings.characterCount > 5) return;
  const int n = settings.characterCount + 1;
  if (ui::ShowMessage(hwnd, AddCharacterHeading(n), AddCharacterBody(n), {L"Add it", L"Cancel"}, false) != 0) return;
  settings.characterCount = n;
  SaveSettings(settings);  // a failed save is not reported: the new count holds for this run
  RegisterCharacterKeys();  // the new character's key, and the next-game key it may share
  RefreshPlayShortcuts();
  statusText = AddedStatus(settings.names[n]);
  Relayout();
}

void Launcher::ArrangeGameWindows() {
  std::vector<std::pair<int, HWND>> windows;
  for (int n = 1; n <= settings.characterCount; ++n) {
    const DWORD game = characters[n].gameProcessId;
    if (game == 0) continue;
    HWND window = FindGameWindow(game);
    // A game the player made full screen keeps its screen.
    if (!window || IsFullScreen(window)) continue;
    windowTracks[n].gameProcessId = game;
    windows.emplace_back(n, window);
  }
  launcher::ArrangeGameWindows(windows, windowTracks.data());
}

void Launcher::ShowHelp() {
  ui::ShowMessage(hwnd, L"How it works", HelpBody(settings.names, settings.characterCount), {L"OK"}, false);
}

}  // namespace launcher
