#pragma once
// Administrator rights on demand: the setup program starts a second copy of itself with the
// "runas" verb, which brings up Windows' elevation prompt, and waits for it.

#include <windows.h>

#include <string>

#include "shared/handles.h"

namespace setup {

inline constexpr int kElevationDeclined = 12;
inline constexpr int kElevationFailed = 13;

bool IsElevated();
// This program's own file, held read-only and sharing reading alone, and its folder, held
// without sharing deletion: while they are held nobody can write, rename or delete the file or
// rename its folder, so the file RunElevated starts by its path is the one running. A handle
// is empty when it cannot be opened so.
struct OwnFileHold {
  shared::UniqueFile file;
  shared::UniqueFile folder;
};
OwnFileHold HoldOwnFile();
// Starts this program elevated with `arguments`, hidden, and waits without a time limit for
// its exit code: 12 when the user declined the prompt, 13 when it did not start otherwise or
// its exit code cannot be read.
int RunElevated(const std::wstring& arguments);
// The result of a start that yielded no process, from the error ShellExecuteExW left: the
// user's No to the prompt, or any other failure.
inline int ElevationStartFailure(DWORD lastError) {
  return lastError == ERROR_CANCELLED ? kElevationDeclined : kElevationFailed;
}

}  // namespace setup
