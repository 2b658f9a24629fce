#pragma once
// Where the programs the utility starts come from and where they run. The utility runs with
// administrator rights, and as SYSTEM: a program is started by its full path, never looked for
// by name, and in the system folder. The folder the utility was started in may be one an
// ordinary user writes to, and a program working there finds that user's programs and
// libraries before the system's.

#include <string>

#include "updater/system/owner.h"

namespace freshen {

// The system folder (GetSystemDirectoryW); empty when it cannot be read.
std::wstring SystemFolder();

// "X:\..." or "\\...": a path that does not depend on a working folder or a current drive.
bool IsFullPath(const std::wstring& path);

// Starts the program at its full path through the shell, hidden, with the system folder as its
// working folder; verb nullptr is the default verb. False when the program is no full path or
// the shell did not start it; `process` is then empty, and may also be empty after a start
// that gave no process handle.
bool ShellStartInSystemFolder(const wchar_t* verb, const std::wstring& program, const std::wstring& parameters,
                              UniqueHandle& process);

}  // namespace freshen
