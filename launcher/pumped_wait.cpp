/*
 * Runs a blocking callable on its own thread while this thread keeps dispatching messages, waking
 * whenever the thread ends or input arrives; a WM_QUIT caught meanwhile is held and posted again
 * afterwards, so the caller's loop still sees it.
 */
#include "launcher/pumped_wait.h"

#include <windows.h>

#include "shared/handles.h"

using namespace shared;

namespace launcher {

namespace {

// The callable belongs to the caller, who does not return before this thread ends.
DWORD WINAPI RunWork(void* parameter) {
  (*static_cast<const std::function<void()>*>(parameter))();
  return 0;
}

}  // namespace

void RunWhilePumping(const std::function<void()>& work) {
  UniqueHandle thread(CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr));
  if (!thread) {
    work();
    return;
  }
  bool quit = false;
  WPARAM quitCode = 0;
  const HANDLE waited = thread.Get();
  for (;;) {
    // MWMO_INPUTAVAILABLE also wakes for messages already queued but not yet removed.
    const DWORD result = MsgWaitForMultipleObjectsEx(1, &waited, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0) break;
    if (result == WAIT_FAILED) {
      // The thread must end before `work` goes out of scope, messages or not.
      WaitForSingleObject(waited, INFINITE);
      break;
    }
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
        // Dispatching goes on for the rest of the queue; the quit is posted once, after the work
        // ends.
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace launcher
