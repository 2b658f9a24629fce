/*
 * Gathers every file below a folder into a sorted path list, skipping notice files, and creates a
 * folder after first creating its missing parents.
 */
#include "fuzz/engine/files.h"

#include <windows.h>

#include <algorithm>

#include "shared/handles.h"

using namespace shared;

namespace fuzz {

namespace {

bool IsNotice(const std::wstring& name) { return name.starts_with(L"LICENSE") || name.starts_with(L"README"); }

void CollectFiles(const std::wstring& folder, std::vector<std::wstring>& files) {
  WIN32_FIND_DATAW found = {};
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    // The dot entries name this folder and its parent; following them would recurse forever.
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectFiles(path, files);
    } else if (!IsNotice(name)) {
      files.push_back(path);
    }
  } while (FindNextFileW(find.Get(), &found));
}

}  // namespace

std::vector<std::wstring> ListFiles(const std::wstring& folder) {
  std::vector<std::wstring> files;
  CollectFiles(folder, files);
  std::sort(files.begin(), files.end());
  return files;
}

bool CreateFolderTree(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t separator = folder.find_last_of(L"\\/");
  // Recursion stops at a drive root such as C: or at a leading separator; the parent's result is
  // ignored, since CreateDirectoryW below reports the outcome.
  if (separator != std::wstring::npos && separator > 0 && folder[separator - 1] != L':') {
    CreateFolderTree(folder.substr(0, separator));
  }
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace fuzz
