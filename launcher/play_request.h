#pragma once
// "--play N" handed from a second start of the launcher to the running one: a WM_COPYDATA to
// its window, which starts the character once the message has been answered.

#include <windows.h>

namespace launcher {

// The running launcher's window, when it belongs to this user in this session: a window of
// that class and title made by anyone else gets no request.
HWND FindOwnLauncherWindow();
// Hands "play character n" to the running launcher's window; true when it took it.
bool HandPlayRequest(HWND launcherWindow, int n);
// The character a WM_COPYDATA asks to play, 0 when it is no play request of the launcher's.
int ReadPlayRequest(const COPYDATASTRUCT* data);
// What the launcher's window posts itself to start the character after answering the sender.
inline constexpr UINT kPlayRequestMessage = WM_APP + 21;

}  // namespace launcher
