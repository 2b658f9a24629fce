/*
 * Walks the desktop's top-level windows with EnumWindows, handing a context struct to a callback
 * through LPARAM and collecting into it. ScanWindows finds in one walk the game window of each
 * asked process, the Steam sign-in window and the windows of boxed programs. FindGameWindow walks
 * again for a single process and stops at its first visible game-class window. Both use the same
 * class-suffix test. BringWindowToFront restores and raises a window, and joins the foreground
 * thread's input when Windows refuses the first try.
 */
#include "launcher/window_scan.h"

#include <string_view>

#include "launcher/monitor_rules.h"
#include "shared/box_names.h"

using namespace shared;

namespace launcher {

namespace {

// The buffer holds 160 characters and a terminating zero; capacity + 1 counts that zero and is
// capped at the buffer's size, so capacity 128 passes 129 and reads up to 128 characters. A failed
// call gives an empty name.
std::wstring ClassNameOf(HWND window, int capacity) {
  wchar_t buffer[161] = {};
  const int length = GetClassNameW(window, buffer, capacity + 1 < 161 ? capacity + 1 : 161);
  return std::wstring(buffer, length > 0 ? length : 0);
}

// Like ClassNameOf, but with room for 256 characters; an unreadable title comes back empty.
std::wstring TitleOf(HWND window, int capacity) {
  wchar_t buffer[257] = {};
  const int length = GetWindowTextW(window, buffer, capacity + 1 < 257 ? capacity + 1 : 257);
  return std::wstring(buffer, length > 0 ? length : 0);
}

constexpr std::wstring_view kGameClassSuffix = L"WindowsClass";

// Whether the class name, read with at most 128 characters, ends as a game window's does.
bool IsGameWindowClass(std::wstring_view className) {
  // ScanWindow reads 160 characters and MatchGameWindow reads 128. Cutting to 128 here gives both
  // the same verdict on a longer class name.
  className = className.substr(0, 128);
  return className.size() >= kGameClassSuffix.size() &&
         className.substr(className.size() - kGameClassSuffix.size()) == kGameClassSuffix;
}

bool IsSteamSignIn(HWND window, const std::wstring& className) {
  return className == L"SDL_app" && TitleOf(window, 128) == L"Sign in to Steam";
}

// gameProcessIds points at the caller's vector, which outlives the one EnumWindows call that uses
// this.
struct Scan {
  const std::vector<DWORD>* gameProcessIds;
  bool findSteamSignIn;
  WindowScan result;
};

BOOL CALLBACK ScanWindow(HWND window, LPARAM context) {
  auto* scan = reinterpret_cast<Scan*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  std::wstring className = ClassNameOf(window, 160);
  if (IsGameWindowClass(className)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    const std::vector<DWORD>& ids = *scan->gameProcessIds;
    for (size_t i = 0; i < ids.size(); ++i) {
      // Only the first visible match in Z order fills a slot. A process id asked twice gets the
      // same window in both slots.
      if (ids[i] == owner && !scan->result.gameWindows[i]) scan->result.gameWindows[i] = window;
    }
  }
  if (scan->findSteamSignIn && !scan->result.steamSignIn && IsSteamSignIn(window, className)) {
    scan->result.steamSignIn = window;
  }
  // Windows whose class gives no box name, or a box number below 2, are not listed. Their titles
  // are never read.
  std::wstring box = BoxNameFromWindowClass(className);
  if (!box.empty() && BoxNumber(box) >= 2) {
    scan->result.boxedWindows.push_back({window, std::move(box), TitleOf(window, 256), std::move(className)});
  }
  // TRUE keeps the walk going, so every top-level window is looked at.
  return TRUE;
}

struct GameWindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchGameWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<GameWindowSearch*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId) return TRUE;
  if (!IsGameWindowClass(ClassNameOf(window, 128))) return TRUE;
  search->found = window;
  // FALSE ends EnumWindows at the first match.
  return FALSE;
}

}  // namespace

WindowScan ScanWindows(const std::vector<DWORD>& gameProcessIds, bool findSteamSignIn) {
  Scan scan{&gameProcessIds, findSteamSignIn, {}};
  // There is one slot per asked id, null until found, so results line up with the ids' order.
  scan.result.gameWindows.assign(gameProcessIds.size(), nullptr);
  EnumWindows(ScanWindow, reinterpret_cast<LPARAM>(&scan));
  return std::move(scan.result);
}

HWND FindGameWindow(DWORD processId) {
  GameWindowSearch search{processId, nullptr};
  EnumWindows(MatchGameWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void BringWindowToFront(HWND window) {
  if (!window) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // From a button press the launcher is the foreground process, which Windows lets hand the
  // foreground on.
  if (SetForegroundWindow(window) && GetForegroundWindow() == window) return;
  // Refused all the same (the press came while another program took the front): joined to the
  // input of the thread in front for a moment, this thread may raise the window itself.
  const DWORD own = GetCurrentThreadId();
  // With no foreground window this gives 0, and the function gives up.
  const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  // A thread cannot be attached to itself; if the attach fails the window stays where it is.
  if (front == 0 || front == own || !AttachThreadInput(own, front, TRUE)) return;
  BringWindowToTop(window);
  SetForegroundWindow(window);
  // Detaching at once keeps the two threads' input state from staying shared.
  AttachThreadInput(own, front, FALSE);
}

}  // namespace launcher
