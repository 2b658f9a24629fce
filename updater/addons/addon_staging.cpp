/*
 * Puts an installer addon's files where only the updater controls them. MakeStagingFolder makes
 * secureFolder\id, and StageCheckedFiles copies each listed file into it and hashes the copy. It
 * keeps each copy's handle open, so the bytes that were checked are the ones the installer later
 * runs.
 */
#include "updater/addons/addon_staging.h"

#include <windows.h>

#include "updater/crypto/hash.h"
#include "updater/system/folder_tree.h"

namespace freshen {

std::wstring MakeStagingFolder(const std::wstring& secureFolder, const std::wstring& id) {
  if (!EnsureSecureFolder(secureFolder) || !CreateSecureSubfolder(secureFolder, id)) return L"";
  return secureFolder + L"\\" + id;
}

std::optional<std::vector<CheckedFile>> StageCheckedFiles(const std::wstring& fromFolder, const std::wstring& secureFolder,
                                                          const std::wstring& id, const SFileMap& files) {
  const std::wstring staging = secureFolder + L"\\" + id;
  std::vector<CheckedFile> held;
  for (const auto& [path, file] : files) {
    const std::wstring source = fromFolder + L"\\" + path;
    const std::wstring copy = staging + L"\\" + path;
    const std::wstring folderPart = SplitPath(path).first;
    if (!folderPart.empty() && !CreateSecureSubfolder(secureFolder, id + folderPart)) return std::nullopt;
    // FALSE lets the copy overwrite a file left at that path by an earlier run.
    if (!CopyFileW(source.c_str(), copy.c_str(), FALSE)) return std::nullopt;
    CheckedFile checked = OpenCheckedFile(copy);
    if (checked.digest.empty() || HexDigest(checked.digest) != file.hash) {
      // The held handle forbids deletion, so it is closed before DeleteFileW; copies of earlier
      // files stay where they are.
      checked.file.Reset();
      DeleteFileW(copy.c_str());
      return std::nullopt;
    }
    held.push_back(std::move(checked));
  }
  return held;
}

}  // namespace freshen
