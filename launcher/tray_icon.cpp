/*
 * Keeps the launcher's notification-area icon in step with the shell through Shell_NotifyIconW.
 * The TrayIcon record holds what the shell last took: its owner, whether it was added, and its
 * tip. Because of that record, an unchanged tip sends nothing, and a re-add after a shell restart
 * first deletes any stale entry. The shell knows the icon only by owner window and a fixed id, so
 * every call builds its data from those two. The menu is built anew from its lines each time it is
 * shown and destroyed when ShowTrayMenu returns.
 */
#include "launcher/tray_icon.h"

#include <shellapi.h>

#include <algorithm>

#include "shared/log.h"
#include "ui/app.h"

using namespace shared;

namespace launcher {

namespace {

constexpr UINT kIconId = 1;

// Fills only what identifies the icon. Each caller sets uFlags and the fields those flags name.
NOTIFYICONDATAW IconData(HWND owner) {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = kIconId;
  return data;
}

// wstring::copy writes no terminator, so the end mark goes at the shorter of the tip's length and
// the buffer's room. For example, a 200-character tip keeps as many characters as szTip holds less
// one.
void CopyTip(NOTIFYICONDATAW& data, const std::wstring& tip) {
  const size_t most = sizeof data.szTip / sizeof data.szTip[0] - 1;
  tip.copy(data.szTip, most);
  data.szTip[std::min(tip.size(), most)] = L'\0';
}

}  // namespace

// RemoveTrayIcon does nothing when the icon was never added, so this destructor is harmless then.
TrayIcon::~TrayIcon() { RemoveTrayIcon(*this); }

bool ShowTrayIcon(TrayIcon& icon, HWND owner, const std::wstring& tip, bool again) {
  // Here only the tip may change. A failed modify leaves icon.tip as it was, so the next call
  // tries again. The function still returns true, because the icon itself is there.
  if (icon.added && !again && icon.owner == owner) {
    if (tip == icon.tip) return true;
    NOTIFYICONDATAW data = IconData(owner);
    data.uFlags = NIF_TIP | NIF_SHOWTIP;
    CopyTip(data, tip);
    if (Shell_NotifyIconW(NIM_MODIFY, &data)) icon.tip = tip;
    return true;
  }
  NOTIFYICONDATAW data = IconData(owner);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayIconMessage;
  data.hIcon = ui::LoadAppIcon(true);
  CopyTip(data, tip);
  // After Explorer restarted the shell may still know the icon by its owner and id, or not.
  if (icon.added) Shell_NotifyIconW(NIM_DELETE, &data);
  // On a failed add the tip is cleared and added stays false, so any later call takes this full
  // add path again.
  icon.added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  icon.owner = owner;
  icon.tip = icon.added ? tip : L"";
  if (!icon.added) {
    WriteLog(L"the icon in the notification area could not be added (error " + std::to_wstring(GetLastError()) + L")");
    return false;
  }
  // Set only after a successful add. Version 4 is what makes the shell send kTrayIconMessage in
  // the layout the header describes.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

void RemoveTrayIcon(TrayIcon& icon) {
  if (!icon.added) return;
  NOTIFYICONDATAW data = IconData(icon.owner);
  Shell_NotifyIconW(NIM_DELETE, &data);
  icon.added = false;
  icon.tip.clear();
}

UINT TaskbarCreatedMessage() {
  // Registered on the first call and kept for the rest of the process.
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

UniqueMenu MakeTrayMenu(const std::vector<TrayMenuItem>& items) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return menu;
  for (const TrayMenuItem& item : items) {
    // Any item with command 0 is a separator, whatever its text.
    if (item.command == 0) {
      AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu.Get(), MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(item.command),
                  item.text.c_str());
    }
  }
  return menu;
}

void ShowTrayMenu(HWND owner, const std::vector<TrayMenuItem>& items, POINT at) {
  const UniqueMenu menu = MakeTrayMenu(items);
  if (!menu) return;
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(owner);
  UINT align = TPM_RIGHTBUTTON;
  align |= GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  // Blocks until the menu closes. Without TPM_RETURNCMD, the chosen line's id is sent to the owner
  // as WM_COMMAND.
  TrackPopupMenu(menu.Get(), align | TPM_BOTTOMALIGN, at.x, at.y, 0, owner, nullptr);
  // Lets the menu go away properly when it is opened again at once.
  PostMessageW(owner, WM_NULL, 0, 0);
}

}  // namespace launcher
