#include "updater/system/folder_tree.h"

#include <windows.h>

#include <cwchar>

#include "updater/staging/secure_folder.h"
#include "updater/system/console.h"
#include "updater/system/owner.h"

namespace freshen {

std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return {L"", path};
  return {L"\\" + path.substr(0, slash), path.substr(slash + 1)};
}

void CreateSubfolders(const std::wstring& base, const std::wstring& relative) {
  std::wstring folder = base;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t slash = relative.find(L'\\', start);
    if (slash == std::wstring::npos) slash = relative.size();
    if (slash > start) {
      folder += L"\\" + relative.substr(start, slash - start);
      if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Print(L"Error creating directory " + folder);
      }
    }
    start = slash + 1;
  }
}

bool DeleteTree(const std::wstring& base, const std::wstring& relative, bool deleteFiles) {
  const std::wstring folder = base + relative;
  // The folder itself may be a link or junction that somebody put where the folder was to be:
  // listing through it would delete whatever it points to. It is removed as the link, never
  // followed; where the link cannot be opened as itself it stays.
  std::wstring top = folder;
  if (!top.empty() && top.back() == L'\\') top.pop_back();
  const DWORD topAttributes = GetFileAttributesW(top.c_str());
  if (topAttributes != INVALID_FILE_ATTRIBUTES && (topAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return RemoveLinkItself(top);
  }
  if (!folder.empty() && folder.back() == L'\\') {
    WIN32_FIND_DATAW entry = {};
    Owner<FindHandleTraits> find(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (find) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + name;
        // A link or junction is removed as the link itself, never followed into.
        const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
          if (!DeleteTree(path + L"\\", L"", deleteFiles)) return false;
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (!deleteFiles || !RemoveDirectoryW(path.c_str())) return false;
        } else {
          if (!deleteFiles || !DeleteFileW(path.c_str())) return false;
        }
      } while (FindNextFileW(find.Get(), &entry));
    }
  }
  return RemoveDirectoryW(folder.c_str()) != FALSE;
}

}  // namespace freshen
