#pragma once
// "--play N" handed from a second start of the launcher to the running one: a WM_COPYDATA to
// its window, which starts the character once the message has been answered.

#include <windows.h>

#include "launcher/launch_options.h"

namespace launcher {

// The running launcher's window, when it belongs to this user in this session: a window of
// that class and title made by anyone else gets no request.
HWND FindOwnLauncherWindow();
// How the running launcher answered a request handed to it.
enum class HandOverAnswer { NotTaken, Starting, Refused };
// Hands "--play" as it came (a usable number or not) to the running launcher's window, which
// starts the character or says on its status line why it cannot.
HandOverAnswer HandPlayRequest(HWND launcherWindow, const PlayRequest& play);
// The request a WM_COPYDATA carries; of kind None when it is no play request of the launcher's.
// The refused request's text for the log stays with the process that read it.
PlayRequest ReadPlayRequest(const COPYDATASTRUCT* data);
// What the launcher's window posts itself to start the character after answering the sender.
inline constexpr UINT kPlayRequestMessage = WM_APP + 21;

}  // namespace launcher
