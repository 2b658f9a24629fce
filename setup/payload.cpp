/*
 * Reads RCDATA resources from this program's image and writes them to files, replacing a file in
 * use by renaming it aside.
 */
#include "setup/payload.h"

#include <windows.h>

#include "shared/files.h"

using namespace shared;

namespace setup {

std::string_view ResourceBytes(int id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) return {};
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(nullptr, found);
  // A zero-size resource also yields an empty view, which ExtractResource treats as missing.
  if (!bytes) return {};
  return std::string_view(static_cast<const char*>(bytes), size);
}

bool ExtractResource(int id, const std::wstring& path) {
  const std::string_view bytes = ResourceBytes(id);
  if (bytes.empty()) return false;
  return WriteWholeFile(path, std::string(bytes));
}

bool ExtractReplacing(int id, const std::wstring& target) {
  const std::wstring fresh = target + L".new";
  const std::wstring old = target + L".old";
  if (!ExtractResource(id, fresh)) return false;
  if (MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // A running program's file cannot be replaced, but it can be renamed.
  DeleteFileW(old.c_str());
  // The renamed file's deletion is scheduled for the next restart because a running image cannot
  // be deleted now; the results of these moves are ignored, and only the final move decides
  // success.
  MoveFileExW(target.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
  MoveFileExW(old.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace setup
