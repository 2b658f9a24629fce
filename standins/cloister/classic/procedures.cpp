#include "standins/cloister/classic/procedures.h"

#include <windows.h>
#include <shlobj.h>

#include "shared/files.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/cloister/classic/payload.h"
#include "standins/cloister/classic/registration.h"
#include "standins/cloister/placing.h"
#include "standins/cloister/service.h"
#include "standins/common/box_view.h"
#include "tests/support/scratch.h"

using namespace shared;

namespace standin {

namespace {

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
  const std::wstring prefix = NormalizePath(folder) + L"\\";
  return StartsWithNoCase(NormalizePath(path), prefix);
}

bool PlaceUninstaller(const std::wstring& folder) {
  const std::wstring own = OwnExePath();
  const std::wstring target = JoinPath(folder, kClassicUninstallerName);
  if (ToLower(NormalizePath(own)) == ToLower(NormalizePath(target))) return true;
  const std::string bytes = FileBytes(own);
  return !bytes.empty() && PlaceFileBytes(target, bytes);
}

// A running program cannot delete its own file, but it may move it: out of the folder to
// TEMP (same volume as a rule), else next to the folder, and have it deleted at restart.
void MoveOwnFileOut(const std::wstring& folder) {
  const std::wstring own = OwnExePath();
  if (!IsInsideFolder(own, folder)) return;
  const std::wstring name = L"ClstUninstall-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring candidates[] = {length > 0 && length <= MAX_PATH ? JoinPath(temp, name) : std::wstring(),
                                     JoinPath(ParentFolder(NormalizePath(folder)), name)};
  for (const std::wstring& aside : candidates) {
    if (aside.empty() || !MoveFileExW(own.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) continue;
    MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return;
  }
}

}  // namespace

std::wstring ClassicInstallFolder() { return JoinPath(KnownFolder(FOLDERID_ProgramFiles), L"Cloister"); }

int InstallClassic(const std::wstring& folder, const ClassicControl& control) {
  if (control.failExitCode != 0) return static_cast<int>(control.failExitCode);
  // Installing over a platform that is there: its service must let go of its program first.
  StopStandinService();
  if (!CreateFolders(folder) || !ExtractPlatformFiles(folder) || !PlaceUninstaller(folder)) {
    return kClassicFilesFailed;
  }
  const ServiceStart start = control.serviceStartable ? ServiceStart::Startable : ServiceStart::Disabled;
  if (!RegisterStandinService(folder, start)) return kClassicServiceFailed;
  // A service the control made unstartable is left as it is: the installer ends "successfully"
  // and the caller finds the platform installed but not running.
  if (control.serviceStartable && !StartStandinService()) return kClassicServiceFailed;
  if (!CreateClassicStartMenu(folder) || !WriteClassicUninstallEntry(folder)) return kClassicRegistrationFailed;
  return kClassicDone;
}

int UninstallClassic(const std::wstring& folder) {
  // Started from its own folder (as the uninstall entry's command usually is), the process's
  // current folder would keep the platform folder from being removed.
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length > 0 && length < MAX_PATH) SetCurrentDirectoryW(system);
  const bool serviceGone = RemoveStandinService();
  MoveOwnFileOut(folder);
  // A platform program that is just ending still holds its file for a moment.
  for (int attempt = 0; attempt < 20 && FolderExists(folder); ++attempt) {
    if (attempt > 0) Sleep(100);
    testing_support::RemoveTree(folder);
  }
  const bool folderGone = !FolderExists(folder);
  // What is still held (a platform program still running) goes at the next restart.
  if (!folderGone) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  const bool menuGone = RemoveClassicStartMenu();
  const bool entryGone = RemoveClassicUninstallEntry();
  return serviceGone && folderGone && menuGone && entryGone ? kClassicDone : kClassicNotRemoved;
}

}  // namespace standin
