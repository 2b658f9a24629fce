#pragma once
// The installed uninstaller must not run from the folder it deletes: it hands the removal over
// to a copy of itself outside it, made as every file the setup starts with raised rights is
// made (setup/held_file.h). Without raised rights the setup makes no such copy for the removal
// itself: it elevates first, and the elevated process makes its locked copy.

#include <windows.h>

#include <string>

#include "setup/held_file.h"

namespace setup {

// The folder name's stem: the folder is "<stem>-" followed by 16 random hexadecimal digits.
inline constexpr wchar_t kHandOverFolderStem[] = L"VelmoraDodududi-Uninstall";

// Whether this process runs as SYSTEM (as when a management tool runs the uninstall entry);
// then, as when it runs elevated, its hand-over copy is locked.
bool RunsAsSystem();

// A hand-over copy ready to start, held until it has started.
using HandOverCopy = HeldFile;

// Copies `source` into a new folder below `parent` as "VelmoraDodududi-Uninstall.exe", checked
// against the source's own bytes. With `locked`, the folder grants SYSTEM and Administrators
// alone. False (and nothing left behind of it) when the folder or the copy cannot be made.
bool MakeHandOverCopy(const std::wstring& source, const std::wstring& parent, bool locked, HandOverCopy* copy);

// Removes the copy and its folder now when nothing runs from them any more, else (or when that
// fails) at the next restart; results ignored.
void RemoveHandOverCopyNow(HandOverCopy& copy);
void RemoveHandOverCopyAtRestart(const std::wstring& folder, const std::wstring& path);

// Whether `exePath` is a hand-over copy: "VelmoraDodududi-Uninstall.exe" in a folder named
// as MakeHandOverCopy names them.
bool IsHandOverCopyPath(const std::wstring& exePath);
// Whether `exePath` is a locked hand-over copy: one in the folder the locked copies are made in.
bool IsLockedHandOverCopyPath(const std::wstring& exePath);

}  // namespace setup
