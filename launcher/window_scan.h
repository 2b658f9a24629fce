#pragma once
// Finding the windows the monitor cares about among the desktop's top-level windows.

#include <windows.h>

#include <string>
#include <vector>

namespace launcher {

struct BoxedWindow {
  HWND hwnd = nullptr;
  std::wstring boxName;  // as written in the window's class name
  std::wstring title;
  std::wstring className;
};

// What one pass of the monitor needs of the top-level windows, found in one walk of them: each
// walk asks the system about every window again.
struct WindowScan {
  // Visible windows of programs in the characters' boxes (box number 2 or more), in Z order.
  std::vector<BoxedWindow> boxedWindows;
  // FindGameWindow of each asked process, in the order asked; null where there is none.
  std::vector<HWND> gameWindows;
  // The computer's own Steam's sign-in window, when asked for (boxed windows carry a prefix
  // and never match).
  HWND steamSignIn = nullptr;
};
WindowScan ScanWindows(const std::vector<DWORD>& gameProcessIds, bool findSteamSignIn);

// The first visible window of the process whose class name ends with "WindowsClass".
HWND FindGameWindow(DWORD processId);
// Restores a minimised window and brings it to the foreground; nothing for null.
void BringWindowToFront(HWND window);

}  // namespace launcher
