#pragma once
// Starting a program from the elevated setup as the player would start it: with the rights of
// the desktop's user, not the setup's raised ones.

#include <windows.h>

#include <string>

#include "shared/handles.h"

namespace setup {

// How a program was started.
enum class StartedAs {
  NotStarted,
  Player,       // with the token of the desktop's shell, the player's ordinary rights
  Linked,       // with this process's linked token: the same user without the raised rights
  ThisProcess,  // with this process's rights: no unelevated token could be had or used
};

struct PlayerProcess {
  StartedAs as = StartedAs::NotStarted;
  shared::UniqueHandle process;
  DWORD processId = 0;
};

// Starts `program` (a full path) without arguments, its own folder as working folder. It runs
// with the token of the process that owns the shell's window (the desktop the player sees),
// duplicated as a primary token, when that can be had; else with this elevated process's linked
// token (the user's own without the raised rights) where the system hands that out as one a
// process can be started with (Windows does so only for callers with the trusted-computing-base
// privilege, Wine for every elevated process); else,
// said in the log, with this process's own token rather than not at all. A failed start is
// logged.
PlayerProcess StartAsPlayer(const std::wstring& program);

}  // namespace setup
