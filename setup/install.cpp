/*
 * Installs the system with administrator rights. DoInstall first makes sure the platform's service
 * runs: when no platform folder is found, it writes the bundled installer into a locked, held
 * folder and runs it silently. It then sets the platform up, places the launcher, the notices and
 * a copy of this program as the uninstaller, adds the shortcuts and writes the uninstall entry.
 * Each stage is reported to the progress page before it begins, and whether the platform's
 * installer ran picks the progress stretches every later report uses. A failed platform or file
 * stage ends the install with its result code; shortcut and registry failures are ignored.
 */
#include "setup/install.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>

#include "setup/held_file.h"
#include "setup/install_layout.h"
#include "setup/payload.h"
#include "setup/platform_installer_digest.h"
#include "setup/progress_report.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "ui/com.h"

using namespace shared;

namespace setup {

namespace {

constexpr wchar_t kPlatformServiceName[] = L"ClstSvc";
// Ten minutes for the silent platform install; past that the wait ends, and the installer's code
// reads 259 while it still runs.
constexpr DWORD kPlatformInstallerTimeoutMs = 600000;
constexpr DWORD kLauncherEndTimeoutMs = 5000;
constexpr wchar_t kInstallerFolderStem[] = L"VelmoraDodududi-setup";

bool PlatformRuns() { return IsPlatformServiceRunning(); }

// Starts a stopped but installed platform.
void StartIfInstalled() {
  // An installed platform is recognised by its folder being found, not by its service; a missing
  // folder leaves the platform to the installer branch of EnsurePlatform.
  if (!PlatformRuns() && !PlatformFolder().empty()) StartPlatformService();
}

// Writes the platform's installer into a locked folder made for this run, held and checked
// against the digest the notices name, runs it silently and removes it again. The installer's
// exit code, 1 when it could not be started; -1 when it could not be written as it should be.
long RunPlatformInstaller() {
  // A folder any program of the user could change would let that program swap the installer,
  // or put libraries beside it, before it runs with raised rights.
  HeldFile installer;
  if (!MakeHeldFile(ProtectedTempFolder(), kInstallerFolderStem, kPlatformInstallerName, true,
                    ResourceBytes(kPlatformInstallerPayload), kPlatformInstallerSha256, &installer)) {
    WriteLog(L"install: could not write Cloister's installer into a locked folder and hold it there");
    return -1;
  }
  WriteLog(L"install: installing Cloister Classic");
  // Stays 1 when the process cannot be created, since StartHeldFile sets the code only once it has
  // started. StartHeldFile's own result is ignored: success is judged later by whether the service
  // runs.
  DWORD exitCode = 1;
  StartHeldFile(installer, L"/S", true, kPlatformInstallerTimeoutMs, &exitCode);
  // When the installer still runs after the timeout, its file cannot be deleted, so its removal
  // falls to the next restart.
  RemoveHeldFileNow(installer);
  return static_cast<long>(exitCode);
}

void MarkPlatformOurs() {
  UniqueKey key;
  // KEY_WOW64_64KEY writes to the 64-bit view of HKLM whatever this process's bitness; a key that
  // cannot be made leaves the mark unset without failing the install.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOwnKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  SetDwordValue(key.Get(), kInstalledPlatformValue, 1);
}

// The platform's installer puts its own start-menu folder up; the system's shortcut is the
// one a player should use.
void RemovePlatformStartMenuFolder() {
  const std::wstring folder = JoinPath(KnownFolder(FOLDERID_CommonPrograms), kPlatformStartMenuFolder);
  if (!FolderExists(folder)) return;
  std::wstring list = folder;
  // SHFileOperationW reads pFrom as a list ended by two zeros: the pushed zero plus the one c_str
  // adds.
  list.push_back(L'\0');  // the second zero ends the list
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  SHFileOperationW(&operation);
}

// The platform installed and running, installing it when it is missing: 0, 10 or 11.
// `installerRan` tells whether its installer was part of this install.
int EnsurePlatform(HWND progressPage, bool* installerRan) {
  StartIfInstalled();
  if (PlatformRuns()) return kInstallDone;
  // A platform folder whose service still does not run after the start attempt is not installed
  // over; the install stops with kPlatformNotRunning.
  if (!PlatformFolder().empty()) {
    WriteLog(L"install: Cloister is there but its service does not run");
    return kPlatformNotRunning;
  }
  *installerRan = true;
  ReportStep(progressPage, JobStep::PlatformProgram, true);
  const long exitCode = RunPlatformInstaller();
  // -1 means the installer could not be written and held. Any code the installer itself returns is
  // only logged; what counts is whether the service runs afterwards.
  if (exitCode == -1) return kFilesNotPlaced;
  StartIfInstalled();
  if (!PlatformRuns()) {
    WriteLog(L"install: Cloister's installer ended with " + std::to_wstring(exitCode) + L" and Cloister does not run");
    return kPlatformNotRunning;
  }
  // Reached only when this run's installer made the platform run, so the mark records a platform
  // this install brought.
  MarkPlatformOurs();
  RemovePlatformStartMenuFolder();
  return kInstallDone;
}

}  // namespace

void WriteUninstallEntry(const std::wstring& installFolder, const std::wstring& version) {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  // DoInstall calls this after placing the files, so the size counts the launcher, notices and
  // uninstaller just written; a value that cannot be set is skipped.
  for (const RegistryValue& value : UninstallEntryValues(installFolder, InstalledSizeKb(installFolder), version)) {
    if (value.type == REG_DWORD) {
      SetDwordValue(key.Get(), value.name, value.number);
    } else {
      SetStringValue(key.Get(), value.name, value.text);
    }
  }
}

void KillLaunchers() {
  // Called before the launcher is replaced, so no running launcher keeps its file in use;
  // processes that cannot be opened for termination are left running.
  for (DWORD id : ListProcessIds(kLauncherFileName)) {
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process) continue;
    TerminateProcess(process.Get(), 0);
    // Waiting lets the process end and let go of its file before ExtractReplacing writes over it.
    WaitForSingleObject(process.Get(), kLauncherEndTimeoutMs);
  }
}

void StartPlatformService() {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return;
  UniqueService service(OpenServiceW(manager.Get(), kPlatformServiceName, SERVICE_QUERY_STATUS | SERVICE_START));
  if (!service) return;
  StartServiceW(service.Get(), 0, nullptr);  // fails harmlessly when it runs already
  // Polls 40 times at 250 ms, about 10 s, and returns nothing either way, so callers check
  // PlatformRuns themselves.
  for (int i = 0; i < 40; ++i) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING) return;
    Sleep(250);
  }
}

HRESULT CreateShortcut(const std::wstring& linkPath, const std::wstring& targetPath, const std::wstring& description) {
  ui::UniqueCom<IShellLinkW> link;
  const HRESULT created = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(link.Put()));
  if (FAILED(created)) return created;
  // Neither the setters' results nor Save's are checked: S_OK is returned once the link object
  // exists, so only a COM creation failure reaches the caller.
  link.Get()->SetPath(targetPath.c_str());
  link.Get()->SetWorkingDirectory(ParentFolder(targetPath).c_str());
  link.Get()->SetDescription(description.c_str());
  link.Get()->SetIconLocation(targetPath.c_str(), 0);
  ui::UniqueCom<IPersistFile> file;
  if (SUCCEEDED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put())))) {
    file.Get()->Save(linkPath.c_str(), TRUE);
  }
  return S_OK;
}

bool SetStringValue(HKEY key, const std::wstring& name, const std::wstring& text) {
  // The size counts the terminating zero: "abc" gives (3 + 1) * 2 = 8 bytes.
  const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size) ==
         ERROR_SUCCESS;
}

bool SetDwordValue(HKEY key, const std::wstring& name, DWORD value) {
  return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

int DoInstall(HWND progressPage) {
  WriteLog(L"install: start");
  ReportStep(progressPage, JobStep::Start, false);
  bool installerRan = false;
  const int platform = EnsurePlatform(progressPage, &installerRan);
  if (platform != kInstallDone) return platform;
  ReportStep(progressPage, JobStep::Boxes, installerRan);

  DisablePlatformAutoStart();
  const std::wstring gameFolder = FindGameFolder();
  ConfigureBox(2, gameFolder);

  ReportStep(progressPage, JobStep::Files, installerRan);
  const std::wstring folder = InstallFolder();
  CreateFolders(folder);
  // CreateFolders reports nothing, so the folder's presence is checked instead.
  if (!FolderExists(folder)) return kFilesNotPlaced;
  KillLaunchers();
  const std::wstring launcher = JoinPath(folder, kLauncherFileName);
  if (!ExtractReplacing(kLauncherPayload, launcher)) return kFilesNotPlaced;
  if (!ExtractReplacing(kNoticesPayload, JoinPath(folder, kNoticesFileName))) return kFilesNotPlaced;
  const std::wstring uninstaller = JoinPath(folder, kUninstallerFileName);
  const std::wstring self = OwnExePath();
  // When this program already runs as the installed uninstaller, it is not copied onto its own
  // running file; the comparison ignores case, as Windows paths do.
  if (_wcsicmp(self.c_str(), uninstaller.c_str()) != 0 && !CopyFileW(self.c_str(), uninstaller.c_str(), FALSE)) {
    return kFilesNotPlaced;
  }

  ReportStep(progressPage, JobStep::Shortcuts, installerRan);
  // Shortcuts go to the public desktop and the common start menu, for all users; their results are
  // ignored.
  for (const KNOWNFOLDERID* place : {&FOLDERID_PublicDesktop, &FOLDERID_CommonPrograms}) {
    CreateShortcut(JoinPath(KnownFolder(*place), kShortcutName), launcher, kShortcutDescription);
  }
  ReportStep(progressPage, JobStep::Registration, installerRan);
  // Written last, once the files and shortcuts are in place, so the entry names an uninstaller
  // that is there and counts its size.
  WriteUninstallEntry(folder, OwnProductVersion());
  WriteLog(L"install: done");
  ReportStep(progressPage, JobStep::Finished, installerRan);
  return kInstallDone;
}

}  // namespace setup
