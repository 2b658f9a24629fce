#include "launcher/window_scan.h"

#include <string_view>

#include "launcher/monitor_rules.h"
#include "shared/box_names.h"

using namespace shared;

namespace launcher {

namespace {

std::wstring ClassNameOf(HWND window, int capacity) {
  wchar_t buffer[161] = {};
  const int length = GetClassNameW(window, buffer, capacity + 1 < 161 ? capacity + 1 : 161);
  return std::wstring(buffer, length > 0 ? length : 0);
}

std::wstring TitleOf(HWND window, int capacity) {
  wchar_t buffer[257] = {};
  const int length = GetWindowTextW(window, buffer, capacity + 1 < 257 ? capacity + 1 : 257);
  return std::wstring(buffer, length > 0 ? length : 0);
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
  constexpr std::wstring_view kSuffix = L"WindowsClass";
  const std::wstring className = ClassNameOf(window, 128);
  if (className.size() < kSuffix.size() || className.compare(className.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

BOOL CALLBACK CollectBoxedWindow(HWND window, LPARAM context) {
  if (!IsWindowVisible(window)) return TRUE;
  std::wstring className = ClassNameOf(window, 160);
  std::wstring box = BoxNameFromWindowClass(className);
  if (box.empty() || BoxNumber(box) < 2) return TRUE;
  reinterpret_cast<std::vector<BoxedWindow>*>(context)->push_back(
      {window, std::move(box), TitleOf(window, 256), std::move(className)});
  return TRUE;
}

BOOL CALLBACK MatchSignInWindow(HWND window, LPARAM context) {
  if (!IsWindowVisible(window)) return TRUE;
  if (ClassNameOf(window, 160) != L"SDL_app" || TitleOf(window, 128) != L"Sign in to Steam") return TRUE;
  *reinterpret_cast<HWND*>(context) = window;
  return FALSE;
}

}  // namespace

HWND FindGameWindow(DWORD processId) {
  GameWindowSearch search{processId, nullptr};
  EnumWindows(MatchGameWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<BoxedWindow> ListBoxedWindows() {
  std::vector<BoxedWindow> windows;
  EnumWindows(CollectBoxedWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND FindSteamSignInWindow() {
  HWND found = nullptr;
  EnumWindows(MatchSignInWindow, reinterpret_cast<LPARAM>(&found));
  return found;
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
  const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  if (front == 0 || front == own || !AttachThreadInput(own, front, TRUE)) return;
  BringWindowToTop(window);
  SetForegroundWindow(window);
  AttachThreadInput(own, front, FALSE);
}

}  // namespace launcher
