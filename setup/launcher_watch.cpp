/*
 * Polls a started launcher: each round waits up to 250 ms on its process handle, records when its
 * own page window first appears, and asks JudgeLauncherStart for a verdict, looping until it is
 * not Waiting.
 */
#include "setup/launcher_watch.h"

#include <cwchar>

#include "setup/install_layout.h"
#include "ui/page.h"

namespace setup {

namespace {

constexpr DWORD kLookEveryMs = 250;

struct WindowSearch {
  DWORD processId = 0;
  bool found = false;
};

BOOL CALLBACK LookAtWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Windows of other processes and hidden ones are skipped; returning TRUE keeps the enumeration
  // going.
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t className[64] = {};
  wchar_t title[128] = {};
  GetClassNameW(window, className, 64);
  GetWindowTextW(window, title, 128);
  if (wcscmp(className, ui::kPageClassName) != 0 || wcscmp(title, kLauncherWindowTitle) != 0) return TRUE;
  search->found = true;
  // FALSE stops EnumWindows at the first match.
  return FALSE;
}

}  // namespace

bool LauncherWindowUp(DWORD processId) {
  WindowSearch search{processId, false};
  EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

LauncherStart WatchLauncherStart(const PlayerProcess& started) {
  LauncherStartSeen seen;
  seen.startedAt = GetTickCount64();
  for (;;) {
    // Any result other than a timeout counts as ended, a failed wait as well as a signalled
    // handle.
    seen.ended = WaitForSingleObject(started.process.Get(), kLookEveryMs) != WAIT_TIMEOUT;
    seen.now = GetTickCount64();
    if (seen.windowSeenAt == 0 && !seen.ended && LauncherWindowUp(started.processId)) seen.windowSeenAt = seen.now;
    const LauncherStart verdict = JudgeLauncherStart(seen);
    if (verdict != LauncherStart::Waiting) return verdict;
  }
}

}  // namespace setup
