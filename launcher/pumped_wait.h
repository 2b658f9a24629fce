#pragma once
// Running a blocking piece of work (a wait on another program) off the window's thread while
// that thread goes on answering its messages, so the window keeps painting and never greys out.

#include <functional>

namespace launcher {

// Runs `work` on a thread of its own and dispatches this thread's messages until it ends. A
// WM_QUIT seen meanwhile is posted again once the work is over. When no thread can be started
// the work runs here, as it would without the pump.
void RunWhilePumping(const std::function<void()>& work);

}  // namespace launcher
