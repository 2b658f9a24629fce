#include "updater/addons/addon_install.h"

#include <windows.h>

#include "updater/addons/addon_paths.h"
#include "updater/addons/addon_platform.h"
#include "updater/addons/addon_staging.h"
#include "updater/documents/json.h"
#include "updater/staging/staging.h"
#include "updater/system/console.h"
#include "updater/system/folder_tree.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"

namespace freshen {
namespace {

// Present unless the system says it is not there: a file it cannot look at still counts.
bool FileIsThere(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// The folder an addon's files go to: installPath is appended without a separator, and "\"
// means the install folder itself.
std::wstring AddonFolder(const std::wstring& installFolder, const std::wstring& installPath) {
  return installPath == L"\\" ? installFolder : installFolder + installPath;
}

std::wstring SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

// Waits for a started program, looking every second, and closes its handles.
void WaitAndClose(PROCESS_INFORMATION& started) {
  UniqueHandle process(started.hProcess), thread(started.hThread);
  while (WaitForSingleObject(process.Get(), 1000) == WAIT_TIMEOUT) {
  }
}

}  // namespace

std::wstring AddonRecordPath(const std::wstring& installFolder, const std::wstring& id) {
  return installFolder + L"\\addons\\" + id + L".json";
}

std::optional<SAddon> LoadInstalledAddon(const std::wstring& installFolder, const std::wstring& id) {
  if (!IsSafeAddonId(id)) return std::nullopt;
  const std::optional<std::string> bytes = LoadFile(AddonRecordPath(installFolder, id), kDocumentLimit);
  if (!bytes) return std::nullopt;
  const std::optional<JsonValue> object = ParseJson(*bytes);
  if (!object || !object->Is(JsonKind::Object)) return std::nullopt;
  SAddon record = ReadAddon(*object, L"", L"", L"");
  // A record names the files it deletes and the record file it removes: a changed record
  // must not reach outside the platform's folder either.
  if (!IsConfinedAddon(record)) return std::nullopt;
  return record;
}

int DownloadAddon(SAddon& addon, const std::wstring& step, const std::wstring& tempFolder) {
  if (addon.files.empty()) {
    Print(L"Addon is not available for this platform");
    return kAddonNotForPlatform;
  }
  for (auto& [path, file] : addon.files) file.state = 1;
  if (!step.empty() && step != L"prepare" && step != L"apply") return 0;
  CreateSubfolders(tempFolder, addon.id);
  return DownloadFiles(tempFolder + L"\\" + addon.id, addon.files);
}

InstallerCommand InstallerCommandFor(const std::wstring& installerPath, const std::wstring& systemFolder) {
  if (IsShellScript(installerPath)) {
    const std::wstring shell = systemFolder + L"\\cmd.exe";
    return {shell, L"\"" + shell + L"\" /c \"" + installerPath + L"\""};
  }
  return {installerPath, L"\"" + installerPath + L"\""};
}

std::wstring InstallerEnvironment(const wchar_t* environment, const std::wstring& installFolder) {
  std::wstring block;
  if (environment) {
    const wchar_t* end = environment;
    while (*end) end += wcslen(end) + 1;  // the block ends with an empty string
    block.assign(environment, end);
  }
  block += L"CLSTHOME=" + installFolder;
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

namespace {

int RunInstaller(SAddon& addon, const AddonFolders& folders) {
  const std::wstring staging = MakeStagingFolder(folders.secureFolder, addon.id);
  for (auto& [path, file] : addon.files) file.state = 2;
  std::optional<std::vector<CheckedFile>> checked =
      staging.empty() ? std::nullopt
                      : StageCheckedFiles(folders.tempFolder + L"\\" + addon.id, folders.secureFolder, addon.id, addon.files);
  if (!checked) {
    RemoveDirectoryW(folders.secureFolder.c_str());
    Print(L"Failed to secure addon files - possible tampering detected");
    return kAddonInstallerFailed;
  }
  // Only a file that was just checked is started; an installer outside the file list could be
  // anything left in the staging folder.
  if (!IsListedInstaller(addon)) return kAddonInstallerFailed;
  UniqueEnvironment inherited(GetEnvironmentStringsW());
  std::wstring environment = InstallerEnvironment(inherited.Get(), folders.installFolder);
  const InstallerCommand command = InstallerCommandFor(staging + L"\\" + addon.installer, SystemFolder());
  std::wstring commandLine = command.commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(command.application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &started)) {
    return kAddonInstallerFailed;
  }
  checked->clear();  // the installer runs: the copies may be used as it likes from now on
  WaitAndClose(started);
  if (!addon.uninstallKey.empty() && QueryUninstallString(addon.uninstallKey).empty()) return kAddonInstallerFailed;
  return 0;
}

}  // namespace

int InstallAddon(SAddon& addon, const AddonFolders& folders) {
  if (!addon.installer.empty() && FileIsThere(folders.tempFolder + L"\\" + addon.id + L"\\" + addon.installer)) {
    return RunInstaller(addon, folders);
  }
  if (addon.installPath.empty()) return kAddonNoInstallPath;
  CreateSubfolders(folders.installFolder, addon.installPath);
  return ApplyFilesIn(folders.installFolder, AddonFolder(folders.installFolder, addon.installPath),
                      folders.tempFolder + L"\\" + addon.id, addon.files);
}

int UninstallAddon(const SAddon& record, const std::wstring& installFolder) {
  if (!record.uninstallKey.empty()) {
    std::wstring command = QueryUninstallString(record.uninstallKey);
    if (command.empty()) return 0;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
      return kAddonInstallerFailed;
    }
    WaitAndClose(started);
    return QueryUninstallString(record.uninstallKey).empty() ? 0 : kAddonInstallerFailed;
  }
  if (record.installPath.empty()) return kAddonNoInstallPath;
  const std::wstring folder = AddonFolder(installFolder, record.installPath);
  for (const auto& [path, file] : record.files) {
    const std::wstring target = folder + L"\\" + path;
    if (!DeleteFileW(target.c_str()) && FileIsThere(target)) return kAddonFileNotDeleted;
  }
  if (record.installPath != L"\\") DeleteTree(installFolder, record.installPath, false);
  return 0;
}

}  // namespace freshen
