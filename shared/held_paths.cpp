/*
 * Identifies open files by volume serial and file index. HoldFolder opens a folder without
 * following a reparse point and keeps the handle. NamesHeld reopens a path the same way and
 * compares identities through SameFile, to tell whether the name still leads to the held object.
 */
#include "shared/held_paths.h"

namespace shared {

bool ReadFileIdentity(HANDLE file, FileIdentity* id) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file, &info)) return false;
  *id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

UniqueFile HoldFolder(const std::wstring& folder) {
  UniqueFile held(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  // A folder that is also a reparse point is refused: the masked attributes must be
  // FILE_ATTRIBUTE_DIRECTORY alone.
  if (!held || !GetFileInformationByHandle(held.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY) {
    return {};
  }
  return held;
}

bool SameFile(HANDLE a, HANDLE b) {
  FileIdentity first, second;
  return ReadFileIdentity(a, &first) && ReadFileIdentity(b, &second) && first == second;
}

bool NamesHeld(const std::wstring& path, HANDLE held, DWORD flags) {
  UniqueFile now(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return now && SameFile(now.Get(), held);
}

}  // namespace shared
