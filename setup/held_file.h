#pragma once
// A file the setup starts with raised rights (the platform's installer, the setup's own
// hand-over copy) is written as a new file into a folder made new for the run, reopened and
// held so that nobody can write, rename or delete it (nor rename or delete its folder) until
// what runs from it has started, checked against its SHA-256 through the held handle, and
// started by its full path with the system folder as its working folder.
//
// With raised rights the folder lies below the Windows folder's Temp, where every user may
// make folders of their own but change no one else's, and only SYSTEM and Administrators get
// any right in it. Under a user's TEMP a program of that user could rename the folder away and
// put one of its own in its place, or put libraries beside the file for it to load.
//
// Where access lists are not enforced (as under Wine), the held handles keep the file and its
// folder from being written or deleted: both are held without sharing writing or deleting, so
// every open for writing or deleting either of them fails while they are held. A rename through
// a handle opened without delete access (only to read attributes, say) clashes with no sharing
// mode, and Wine lets it through: the file or its folder can be moved away and another put at
// its path. So what is started is started suspended and let run only when its path and its
// folder's path, opened afresh, still name the held file and folder (the same file ids).

#include <windows.h>

#include <string>
#include <string_view>

#include "shared/handles.h"

namespace setup {

// The locked folder's security: full control for SYSTEM and Administrators, inherited by
// everything below; nothing inherited from the parent, so the users who may create folders
// there get no right in it.
inline constexpr wchar_t kLockedFolderSecurity[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The parent of the locked folders: the Windows folder's Temp.
std::wstring ProtectedTempFolder();

// A held file ready to start: its folder, its path, and the handles that hold both. The file is
// held read-only, sharing reading alone (others may read and run it); the folder is held
// without sharing deletion, so it can be neither removed nor renamed through a handle that asks
// for delete access.
struct HeldFile {
  std::wstring folder;
  std::wstring path;
  shared::UniqueFile heldFolder;
  shared::UniqueFile held;
};

// Writes `bytes` to `target` as a new file, never into one that is there (a file, a link or a
// second name of another file), and returns it held as above. Empty when it cannot be made so.
shared::UniqueFile WriteHeldBytes(std::string_view bytes, const std::wstring& target);
// The whole of `source`, read through a handle that lets nobody change it meanwhile.
bool ReadHeldSource(const std::wstring& source, std::string* bytes);
// WriteHeldBytes with the bytes of `source`, which is held against change while it is read.
shared::UniqueFile WriteHeldCopy(const std::wstring& source, const std::wstring& target);

// Makes a new folder "<parent>\<stem>-<16 random hex digits>" (with `locked`, granting SYSTEM
// and Administrators alone) and writes `bytes` into it as `name`, held; then checks the held
// file's SHA-256 against `sha256Hex`; a file that fails the checks is made again in a new
// folder, a few times at most. False (and nothing of ours left behind) when it cannot be made.
bool MakeHeldFile(const std::wstring& parent, const std::wstring& stem, const std::wstring& name, bool locked,
                  std::string_view bytes, const std::string& sha256Hex, HeldFile* file);

// Starts the held file by its full path with `arguments`, the system folder as working folder.
// With `wait`, waits at most `timeoutMs` and stores the exit code (259 while still running);
// without, waits (up to a minute) until the started program waits for input, by when a setup
// program holds its own file. False when it did not start (logged as every failed start is) or
// did not end in time.
bool StartHeldFile(const HeldFile& file, const std::wstring& arguments, bool wait, DWORD timeoutMs, DWORD* exitCode);

// Lets go of the file and its folder and removes both now when nothing runs from them any more,
// else (or when that fails) at the next restart; results ignored.
void RemoveHeldFileNow(HeldFile& file);
void RemoveHeldFileAtRestart(const std::wstring& folder, const std::wstring& path);

}  // namespace setup
