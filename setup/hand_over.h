#pragma once
// The installed uninstaller must not run from the folder it deletes: it hands the removal over
// to a copy of itself outside it. The copy lies in a folder made new for this run, is written
// as a new file and is held against writing until it has started, so nobody can point the
// copy's writing at a file of theirs or swap its bytes before it runs. Run as SYSTEM, TEMP is
// the Windows folder's Temp, where every user can create files.

#include <windows.h>

#include <string>

#include "shared/handles.h"

namespace setup {

// The folder name's stem: the folder is "<stem>-" followed by 16 random hexadecimal digits.
inline constexpr wchar_t kHandOverFolderStem[] = L"VelmoraDodududi-Uninstall";

// The locked folder's security: full control for SYSTEM and Administrators, inherited by
// everything below; nothing inherited from TEMP, so the users who may create files there get
// no right in it.
inline constexpr wchar_t kLockedFolderSecurity[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Whether this process runs as SYSTEM (as when a management tool runs the uninstall entry);
// then, as when it runs elevated, its hand-over folder lets only SYSTEM and Administrators write.
bool RunsAsSystem();

// A hand-over copy ready to start: its folder, its path, and a read-only handle that lets
// others read it but neither write, rename nor delete it while it is held.
struct HandOverCopy {
  std::wstring folder;
  std::wstring path;
  shared::UniqueFile held;
};

// Copies `source` into a new folder below `parent` as "VelmoraDodududi-Uninstall.exe". With
// `locked`, the folder grants SYSTEM and Administrators alone, and what is made in it inherits
// that. False (and nothing left behind of it) when the folder or the copy cannot be made.
bool MakeHandOverCopy(const std::wstring& source, const std::wstring& parent, bool locked, HandOverCopy* copy);

// Writes `source`'s bytes to `target` as a new file, never into one that is there (a file, a
// link or a second name of another file), and returns it held: read-only, other processes may
// read and run it but not write, rename or delete it. Empty when it cannot be made so.
shared::UniqueFile WriteHeldCopy(const std::wstring& source, const std::wstring& target);

// Removes the copy and its folder now when nothing runs from them any more, else (or when that
// fails) at the next restart; results ignored.
void RemoveHandOverCopyNow(const HandOverCopy& copy);
void RemoveHandOverCopyAtRestart(const std::wstring& folder, const std::wstring& path);

// Whether `exePath` is a hand-over copy: "VelmoraDodududi-Uninstall.exe" in a folder named
// as MakeHandOverCopy names them.
bool IsHandOverCopyPath(const std::wstring& exePath);

}  // namespace setup
