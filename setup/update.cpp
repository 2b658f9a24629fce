#include "setup/update.h"

#include <windows.h>

#include "setup/file_version.h"
#include "setup/install.h"
#include "setup/install_layout.h"
#include "setup/launcher_watch.h"
#include "setup/player_start.h"
#include "setup/update_files.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/process.h"

using namespace shared;

namespace setup {

namespace {

// The launcher that started the update closes itself after the start: it gets this long.
constexpr DWORD kClosingLauncherWaitMs = 30000;
constexpr DWORD kEndedLauncherWaitMs = 5000;

// Waits (bounded) for running launchers to close, then ends those still running: a launcher
// left running holds the launchers' single-instance mutex, and the new one would give way to it.
void WaitForLaunchersToClose() {
  const ULONGLONG until = GetTickCount64() + kClosingLauncherWaitMs;
  for (DWORD id : ListProcessIds(kLauncherFileName)) {
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process) continue;
    const ULONGLONG now = GetTickCount64();
    WaitForSingleObject(process.Get(), now < until ? static_cast<DWORD>(until - now) : 0);
  }
  KillLaunchers();
}

void RecordRefusedVersion(const std::wstring& version) {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOwnKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr) != ERROR_SUCCESS ||
      !SetStringValue(key.Get(), kRefusedUpdateVersionValue, version)) {
    WriteLog(L"update: could not record version " + version + L" as refused");
  }
}

// The previous launcher, back in place, started again for the player; not watched.
void StartPreviousLauncher(const std::wstring& launcher) {
  if (StartAsPlayer(launcher).as != StartedAs::NotStarted) WriteLog(L"update: the previous launcher is started again");
}

void EndStartedLauncher(const PlayerProcess& started) {
  if (!started.process) return;
  TerminateProcess(started.process.Get(), 1);
  WaitForSingleObject(started.process.Get(), kEndedLauncherWaitMs);
}

}  // namespace

int DoUpdate() {
  WriteLog(L"update: start");
  const std::wstring folder = InstallFolder();
  const std::wstring launcher = JoinPath(folder, kLauncherFileName);
  if (!FileExists(launcher) && !FileExists(launcher + kAsideSuffix)) {
    WriteLog(L"update: refused: Velmora Dodududi is not installed");
    return kUpdateRefused;
  }
  WaitForLaunchersToClose();
  if (RecoverInterruptedUpdate(folder)) WriteLog(L"update: put back the files an earlier update had left aside");

  FileSwap swap;
  if (!PutNewFilesInPlace(folder, &swap)) {
    WriteLog(L"update: the new files could not be put in place; the previous ones stay");
    StartPreviousLauncher(launcher);
    return kFilesNotPlaced;
  }
  // The version is the new launcher's own, as the uninstall entry shows it.
  std::wstring version = ProgramProductVersion(launcher);
  if (version.empty()) version = OwnProductVersion();
  WriteLog(L"update: version " + version + L" is in place, the previous files kept aside; starting its launcher");

  const PlayerProcess started = StartAsPlayer(launcher);
  const LauncherStart verdict = started.process ? WatchLauncherStart(started) : LauncherStart::Failed;
  if (verdict == LauncherStart::Started) {
    DiscardPreviousFiles(swap);
    WriteUninstallEntry(folder, version);
    WriteLog(L"update: done: the launcher of version " + version + L" has started");
    return kInstallDone;
  }

  EndStartedLauncher(started);
  const bool back = PutPreviousFilesBack(swap);
  RecordRefusedVersion(version);
  WriteLog(L"update: the launcher of version " + version +
           (back ? L" did not start; the previous files are back and that version is not offered again"
                 : L" did not start and not every previous file could be put back (the next update puts them back); "
                   L"that version is not offered again"));
  StartPreviousLauncher(launcher);
  return kUpdateRolledBack;
}

}  // namespace setup
