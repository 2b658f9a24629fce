#include "setup/uninstall.h"

#include <windows.h>
#include <shlobj.h>

#include "setup/arguments.h"
#include "setup/install.h"
#include "setup/install_layout.h"
#include "setup/progress_report.h"
#include "setup/update_files.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/character_shortcuts.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/process.h"
#include "shared/profile_files.h"
#include "shared/registry.h"
#include "shared/settings.h"

using namespace shared;

namespace setup {

namespace {

constexpr DWORD kPlatformUninstallTimeoutMs = 600000;
constexpr int kFirstBox = 2;
constexpr int kLastBox = 9;  // more than the launcher offers, for boxes of earlier versions

void EmptyConfiguredBoxes() {
  if (!IsPlatformServiceRunning()) return;
  for (int n = kFirstBox; n <= kLastBox; ++n) {
    const std::wstring box = BoxName(n);
    if (QueryPlatformSetting(box, L"Enabled").empty()) continue;
    TerminateBoxPrograms(box);
    DeleteBoxContents(box);
    RemoveBoxSettings(n);
  }
  ReloadPlatformConfig();
}

bool PlatformIsOurs() {
  return ReadRegistryDword(HKEY_LOCAL_MACHINE, kOwnKey, kInstalledPlatformValue, 0, RegistryView::Bits64) == 1;
}

// Only a platform this system installed goes with it.
void RemoveOwnPlatform(HWND progressPage) {
  if (!PlatformIsOurs()) return;
  const SplitCommand command = SplitUninstallCommand(PlatformUninstallCommand());
  if (command.program.empty()) return;
  ReportStep(progressPage, JobStep::PlatformProgram, true);
  WriteLog(L"uninstall: removing Cloister Classic");
  DWORD exitCode = 0;
  RunProcess(command.program, command.arguments, true, kPlatformUninstallTimeoutMs, &exitCode, nullptr, false);
}

// Deletes the file now, or at the next restart when something holds it.
void DeleteNowOrAtRestart(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return;
  if (FileExists(path)) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

void RemoveSettingsFile() {
  // The removal runs with administrator rights in a folder the user controls.
  DeleteProfileFileAndFolder(KnownFolder(FOLDERID_RoamingAppData), SettingsFolder(), L"settings.ini");
}

SplitCommand SplitUninstallCommand(const std::wstring& commandLine) {
  if (commandLine.empty()) return {};
  const std::vector<std::wstring> items = SplitCommandLine(commandLine);
  if (items.empty()) return {};
  SplitCommand command{items[0], {}};
  for (size_t i = 1; i < items.size(); ++i) {
    if (i > 1) command.arguments += L" ";
    command.arguments += items[i];
  }
  return command;
}

void DoUninstall(HWND progressPage) {
  WriteLog(L"uninstall: start");
  // Whether the platform's uninstaller will be part of this removal (the bar gives it room).
  const bool platform = PlatformIsOurs();
  ReportStep(progressPage, JobStep::Start, platform);
  KillLaunchers();
  ReportStep(progressPage, JobStep::Boxes, platform);
  EmptyConfiguredBoxes();
  RemoveOwnPlatform(progressPage);

  ReportStep(progressPage, JobStep::Shortcuts, platform);
  for (const KNOWNFOLDERID* place : {&FOLDERID_PublicDesktop, &FOLDERID_CommonPrograms}) {
    DeleteFileW(JoinPath(KnownFolder(*place), kShortcutName).c_str());
  }
  // The launcher puts a shortcut per character on the user's own desktop when asked to.
  RemoveCharacterShortcuts(KnownFolder(FOLDERID_Desktop));
  ReportStep(progressPage, JobStep::Files, platform);
  const std::wstring folder = InstallFolder();
  for (const std::wstring& name : {std::wstring(kLauncherFileName), std::wstring(kLauncherFileName) + L".old",
                                   std::wstring(kNoticesFileName), std::wstring(kUninstallerFileName)}) {
    DeleteNowOrAtRestart(JoinPath(folder, name));
  }
  // What an update cut short left beside them would keep the folder from going.
  for (const std::wstring& name : UpdatedFileNames()) {
    for (const wchar_t* suffix : {kAsideSuffix, kNewSuffix}) DeleteNowOrAtRestart(JoinPath(folder, name + suffix));
  }
  if (!RemoveDirectoryW(folder.c_str())) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);

  ReportStep(progressPage, JobStep::Registration, platform);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kOwnKey, KEY_WOW64_64KEY, 0);

  ReportStep(progressPage, JobStep::Settings, platform);
  RemoveSettingsFile();
  WriteLog(L"uninstall: done");
  ReportStep(progressPage, JobStep::Finished, platform);
}

}  // namespace setup
