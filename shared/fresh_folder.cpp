#include "shared/fresh_folder.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstdint>
#include <cwchar>

#include "shared/files.h"
#include "shared/paths.h"

namespace shared {

std::wstring RandomFolderName(const std::wstring& stem) {
  std::uint64_t value = 0;
  if (!RtlGenRandom(&value, sizeof value)) {
    // Predictable, but the folder is still made fresh or not at all.
    value = GetTickCount64() ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
  }
  wchar_t digits[17] = {};
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(value));
  return stem + L"-" + digits;
}

std::wstring CreateFreshFolder(const std::wstring& parent, const std::wstring& stem, SECURITY_ATTRIBUTES* security) {
  if (!parent.empty()) CreateFolders(parent);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::wstring folder = JoinPath(parent, RandomFolderName(stem));
    // Fails when the name exists already, whoever made it.
    if (CreateDirectoryW(folder.c_str(), security)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

}  // namespace shared
