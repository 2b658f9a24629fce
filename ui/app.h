#pragma once
// The program-wide parts of the toolkit: the page window class, the application icon and the
// main message loop.

#include <windows.h>

namespace ui {

// Stores the instance and registers the window class "VelmoraDodududiPage".
ATOM RegisterPageClass(HINSTANCE instance);
HINSTANCE AppInstance();
// Icon resource 1 at the system's small or large icon size (shared, never destroyed).
HICON LoadAppIcon(bool small);
// The procedure of every page window: hands the message to the page in the window's user data.
LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs until WM_QUIT and returns its exit code.
int RunMessageLoop();

}  // namespace ui
