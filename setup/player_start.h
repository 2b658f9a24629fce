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
  ThisProcess,  // with this process's rights: no shell's token could be had or used
};

struct PlayerProcess {
  StartedAs as = StartedAs::NotStarted;
  shared::UniqueHandle process;
  DWORD processId = 0;
};

// Starts `program` (a full path) without arguments, its own folder as working folder. It runs
// with the token of the process that owns the shell's window (the desktop the player sees),
// duplicated as a primary token, when that can be had; otherwise with this process's token,
// which the log says. The start is logged when it fails.
PlayerProcess StartAsPlayer(const std::wstring& program);

}  // namespace setup
