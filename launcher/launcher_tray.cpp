// The launcher kept in the notification area: closing hides its window, the icon's menu starts
// and shows the characters, and what needs the player brings the window back.

#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include "launcher/launcher_page.h"
#include "launcher/window_scan.h"
#include "shared/log.h"
#include "ui/message_page.h"

using namespace shared;

namespace launcher {

std::vector<TrayMenuItem> Launcher::TrayMenu() const {
  std::vector<TrayCharacter> shown;
  for (int n = 1; n <= settings.characterCount; ++n) shown.push_back({settings.names[n], DisplayStateOf(characters[n])});
  return TrayMenuItems(shown);
}

void Launcher::UpdateTrayIcon(bool again) {
  if (!hwnd) return;
  if (!settings.keepInNotificationArea) {
    RemoveTrayIcon(trayIcon);
    return;
  }
  int playing = 0;
  for (int n = 1; n <= settings.characterCount; ++n) {
    if (DisplayStateOf(characters[n]) == DisplayState::Playing) ++playing;
  }
  // An icon the shell did not take is tried again when Explorer says it is up, or on a close.
  if (!trayIcon.added && !again && trayIcon.owner == hwnd) return;
  ShowTrayIcon(trayIcon, hwnd, TrayTip(playing), again);
}

void Launcher::HideInTray() {
  UpdateTrayIcon(!trayIcon.added);
  // Without an icon the hidden window could only be reached by starting the launcher again:
  // the close then ends the launcher as it would without the switch.
  if (!trayIcon.added) {
    WriteLog(L"the window closes without an icon in the notification area");
    Quit();
    return;
  }
  ShowWindow(hwnd, SW_HIDE);
}

void Launcher::OpenFromTray() {
  if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
  BringWindowToFront(hwnd);
}

void Launcher::OpenHiddenFor(HiddenEvent event) {
  // Only a window hidden in the notification area: without the switch nothing changes.
  if (!settings.keepInNotificationArea || !hwnd || IsWindowVisible(hwnd)) return;
  if (OpensHiddenWindow(event)) OpenFromTray();
}

bool Launcher::HandleTrayMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ui::kMessageOverHiddenOwner) {
    OpenHiddenFor(HiddenEvent::MessageShown);
    return true;
  }
  if (message == TaskbarCreatedMessage() && message != 0) {
    UpdateTrayIcon(true);
    return true;
  }
  if (message == kTrayIconMessage) {
    const UINT event = LOWORD(lParam);
    // A page over the launcher (names, options, a message) is what the player answers first:
    // the icon only brings it into view.
    if (!IsWindowEnabled(hwnd)) {
      if (event == NIN_SELECT || event == NIN_KEYSELECT || event == WM_CONTEXTMENU) {
        OpenFromTray();
        HWND modal = GetLastActivePopup(hwnd);
        if (modal && modal != hwnd) BringWindowToFront(modal);
      }
      return true;
    }
    if (event == NIN_SELECT || event == NIN_KEYSELECT) {
      OpenFromTray();
    } else if (event == WM_CONTEXTMENU) {
      ShowTrayMenu(hwnd, TrayMenu(), POINT{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)});
    }
    return true;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) {
    const int command = LOWORD(wParam);
    // As the buttons: nothing while a page over the window waits for an answer.
    if (!IsWindowEnabled(hwnd) && command >= kTrayCharacterBase && command <= kTrayQuit) {
      OpenFromTray();
      return true;
    }
    if (command > kTrayCharacterBase && command <= kTrayCharacterBase + kMaxCharacters) {
      const int n = command - kTrayCharacterBase;
      // As its button: a character above the count has none.
      if (n <= settings.characterCount) OnButton(kCharacterButtonBase + n);
      return true;
    }
    switch (command) {
      case kTrayPlayAll:
        OnButton(kPlayAllButton);
        return true;
      case kTrayOpen:
        OpenFromTray();
        return true;
      case kTrayQuit:
        Quit();
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace launcher
