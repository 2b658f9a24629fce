#pragma once
// Holding a file and its folder so that nobody can change them while a program started from the
// file gets going, and telling whether a path still names what is held. The setup holds the
// files it starts with raised rights this way, the launcher the setup it downloaded.

#include <windows.h>

#include <string>

#include "shared/handles.h"

namespace shared {

// The folder held as it is: others may list it and make files in it (as far as its security
// lets them) but neither rename nor remove it. Empty when what has the name is no plain folder
// (a link or junction would lead the file elsewhere).
UniqueFile HoldFolder(const std::wstring& folder);

// Whether `path` still names the file behind `held` (opened afresh, no link followed); `flags`
// are further flags of that open (FILE_FLAG_BACKUP_SEMANTICS for a folder).
bool NamesHeld(const std::wstring& path, HANDLE held, DWORD flags);

// Which file an open handle is: its volume and file index.
struct FileIdentity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool ReadFileIdentity(HANDLE file, FileIdentity* id);

// Whether two open handles are the same file (volume and file index).
bool SameFile(HANDLE a, HANDLE b);

}  // namespace shared
