#include "setup/update_files.h"

#include <windows.h>

#include "setup/install_layout.h"
#include "setup/payload.h"
#include "shared/files.h"
#include "shared/paths.h"

using namespace shared;

namespace setup {

namespace {

std::wstring AsidePath(const std::wstring& path) { return path + kAsideSuffix; }
std::wstring NewPath(const std::wstring& path) { return path + kNewSuffix; }

// Deletes the file now, or at the next restart when something holds it.
void DeleteNowOrAtRestart(const std::wstring& path) {
  if (DeleteFileW(path.c_str()) || !FileExists(path)) return;
  MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Frees `path` of a file that may still be held by a program that is ending: a held program's
// file cannot be deleted, but it can be renamed, and the renamed file goes at the next restart.
bool FreePlace(const std::wstring& path) {
  if (DeleteFileW(path.c_str()) || !FileExists(path)) return true;
  const std::wstring old = path + L".old";
  DeleteFileW(old.c_str());
  if (!MoveFileExW(path.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  MoveFileExW(old.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

// Writes the new file for the installed file `name` at `target`.
bool WriteNewFile(const std::wstring& name, const std::wstring& target) {
  if (name == kLauncherFileName) return ExtractResource(kLauncherPayload, target);
  if (name == kNoticesFileName) return ExtractResource(kNoticesPayload, target);
  return CopyFileW(OwnExePath().c_str(), target.c_str(), FALSE) != 0;  // the uninstaller is this program
}

void DeleteNewFiles(const FileSwap& swap) {
  for (const SwappedFile& file : swap.files) DeleteFileW(NewPath(file.path).c_str());
}

}  // namespace

std::vector<std::wstring> UpdatedFileNames() { return {kLauncherFileName, kNoticesFileName, kUninstallerFileName}; }

bool PutNewFilesInPlace(const std::wstring& installFolder, FileSwap* swap) {
  swap->files.clear();
  for (const std::wstring& name : UpdatedFileNames()) swap->files.push_back({name, JoinPath(installFolder, name)});
  // Every new file is written before anything installed is touched.
  for (const SwappedFile& file : swap->files) {
    if (!WriteNewFile(file.name, NewPath(file.path))) {
      DeleteNewFiles(*swap);
      return false;
    }
  }
  for (SwappedFile& file : swap->files) {
    if (!FileExists(file.path)) continue;  // nothing to keep (a notices text someone deleted)
    const std::wstring aside = AsidePath(file.path);
    DeleteFileW(aside.c_str());
    // A running program's file can be renamed, so a launcher still ending does not stop this.
    if (!MoveFileExW(file.path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      PutPreviousFilesBack(*swap);
      return false;
    }
    file.asideMade = true;
  }
  for (SwappedFile& file : swap->files) {
    if (!MoveFileExW(NewPath(file.path).c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      PutPreviousFilesBack(*swap);
      return false;
    }
    file.placed = true;
  }
  return true;
}

bool PutPreviousFilesBack(FileSwap& swap) {
  bool allBack = true;
  for (SwappedFile& file : swap.files) {
    if (file.placed && FreePlace(file.path)) file.placed = false;
    if (file.asideMade && !file.placed &&
        MoveFileExW(AsidePath(file.path).c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      file.asideMade = false;
    }
    allBack = allBack && !file.asideMade;
  }
  DeleteNewFiles(swap);
  return allBack;
}

void DiscardPreviousFiles(const FileSwap& swap) {
  for (const SwappedFile& file : swap.files) {
    if (file.asideMade) DeleteNowOrAtRestart(AsidePath(file.path));
  }
}

bool RecoverInterruptedUpdate(const std::wstring& installFolder) {
  bool putBack = false;
  for (const std::wstring& name : UpdatedFileNames()) {
    const std::wstring path = JoinPath(installFolder, name);
    DeleteFileW(NewPath(path).c_str());
    const std::wstring aside = AsidePath(path);
    if (!FileExists(aside) || !FreePlace(path)) continue;
    putBack = MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) || putBack;
  }
  return putBack;
}

}  // namespace setup
