#pragma once
// A file held for checking: opened (or made) so that nobody else can write, delete or rename
// it while it is held, with the digest of exactly the bytes that stay there until the handle is
// dropped. Files are checked this way in the secure folder before they are run or installed.

#include <windows.h>

#include <string>

#include "updater/crypto/hash.h"
#include "updater/system/owner.h"

namespace freshen {

struct CheckedFile {
  UniqueHandle file;  // read and delete access (a copy made here: write too); others may only read
  Digest digest;      // empty when the file could not be opened or read
  DWORD error = 0;    // why it failed, 0 on success
};

// Opens the file (the handle shares reading only) and hashes it through that handle. A link or
// a folder is never opened.
CheckedFile OpenCheckedFile(const std::wstring& path);

// Copies the file at `source` to a new file at `copy` and hashes the bytes on their way in. The
// copy is made through a handle that shares reading only, so from its first byte on nobody else
// can write, replace or rename it: the digest is of exactly the bytes that stay there while it
// is held, without reading them a second time. The handle keeps its write access, so the copy
// is for moving into place, not for running (a program cannot be started from a file that is
// open for writing: use OpenCheckedFile for that). An earlier file at `copy` is deleted first;
// a folder, link or junction there makes the copy fail. A copy that fails is deleted again.
// The hasher's buffer carries the bytes: a thread that makes many copies keeps one hasher for all.
CheckedFile CopyToCheckedFile(const std::wstring& source, const std::wstring& copy, FileHasher& hasher);
CheckedFile CopyToCheckedFile(const std::wstring& source, const std::wstring& copy);

// Moves the held file to the target (same volume, replacing a file there) through its own
// handle, which stays open and still keeps the file from change. False when it failed.
bool MoveCheckedFile(CheckedFile& checked, const std::wstring& target);
// Copies the held file's bytes to the target (another volume, where it cannot be moved): they
// are written to a new file beside the target and flushed, and only then is that file renamed
// over the target, so a failure on the way leaves the target as it was. False when it failed;
// the half-written file is gone again.
bool CopyCheckedFileTo(CheckedFile& checked, const std::wstring& target);
// Marks the held file for deletion; it goes when the handle is dropped.
bool DeleteCheckedFile(CheckedFile& checked);

// Renames the entry a handle is open on (it needs DELETE access) to a full path.
bool RenameByHandle(HANDLE entry, const std::wstring& target, bool replace);

}  // namespace freshen
