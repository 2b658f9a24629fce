#pragma once
// The launcher's icon in the notification area: added, its tip changed and removed through
// the shell, and its menu shown. The launcher's window owns the icon and gets its messages.

#include <windows.h>

#include <string>
#include <vector>

#include "launcher/tray_rules.h"
#include "owners/owner.h"

namespace launcher {

// What the icon sends its owner window: LOWORD(lParam) says what happened (NIN_SELECT,
// NIN_KEYSELECT, WM_CONTEXTMENU), wParam where, as the shell does for icons of version 4.
inline constexpr UINT kTrayIconMessage = WM_APP + 31;

// The icon as the shell has it. Removed when this record goes, so it never outlives the
// launcher's run.
struct TrayIcon {
  TrayIcon() = default;
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  HWND owner = nullptr;
  bool added = false;  // the shell took the icon
  std::wstring tip;    // the tip the shell was last given
};

// Adds the icon with the tip, or changes the tip of an icon already added; true when the
// shell took it. A shell that restarted has lost every icon: `again` adds it anew.
bool ShowTrayIcon(TrayIcon& icon, HWND owner, const std::wstring& tip, bool again);
void RemoveTrayIcon(TrayIcon& icon);
// The message the shell broadcasts when the taskbar (and with it the notification area) was
// made again, after Explorer restarted; 0 when it could not be registered.
UINT TaskbarCreatedMessage();
// Shows the menu at the point (screen coordinates) and returns once it is gone; the chosen
// line's command reaches the owner as WM_COMMAND.
void ShowTrayMenu(HWND owner, const std::vector<TrayMenuItem>& items, POINT at);
struct MenuTraits {  // CreatePopupMenu: invalid is null
  using Value = HMENU;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::DestroyMenu(v); }
};
using UniqueMenu = owners::Owner<MenuTraits>;
// The menu of `items` as a popup menu, for ShowTrayMenu and for those who look at its lines.
UniqueMenu MakeTrayMenu(const std::vector<TrayMenuItem>& items);

}  // namespace launcher
