#include "updater/addon_staging.h"

#include <windows.h>

#include "updater/hash.h"
#include "updater/release_files.h"

namespace freshen {
namespace {

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x = {}, y = {};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// The copy, opened so that nobody can change, replace or delete it while the handle is held,
// when its contents have the expected hash.
UniqueHandle OpenCheckedCopy(const std::wstring& copy, const std::wstring& hash) {
  UniqueHandle held(CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (held.Get() == INVALID_HANDLE_VALUE) {
    held.Release();
    return {};
  }
  // Hashed through a second reading handle, which the held one admits; both must be the same
  // file, so what was hashed is what stays held.
  FileHash checked = HashFile(copy, true);
  if (checked.digest.empty() || !SameFile(held.Get(), checked.file.Get()) || HexDigest(checked.digest) != hash) return {};
  return held;
}

}  // namespace

std::wstring MakeStagingFolder(const std::wstring& secureFolder, const std::wstring& id) {
  CreateDirectoryW(secureFolder.c_str(), nullptr);
  CreateSubfolders(secureFolder, id);
  return secureFolder + L"\\" + id;
}

std::optional<std::vector<UniqueHandle>> StageCheckedFiles(const std::wstring& fromFolder, const std::wstring& stagingFolder,
                                                           const SFileMap& files) {
  std::vector<UniqueHandle> held;
  for (const auto& [path, file] : files) {
    const std::wstring source = fromFolder + L"\\" + path;
    const std::wstring copy = stagingFolder + L"\\" + path;
    const std::wstring folderPart = SplitPath(path).first;
    if (!folderPart.empty()) CreateSubfolders(stagingFolder, folderPart);
    if (!CopyFileW(source.c_str(), copy.c_str(), FALSE)) return std::nullopt;
    UniqueHandle checked = OpenCheckedCopy(copy, file.hash);
    if (!checked) {
      DeleteFileW(copy.c_str());
      return std::nullopt;
    }
    held.push_back(std::move(checked));
  }
  return held;
}

}  // namespace freshen
