#include "updater/addons/addon_install.h"

#include <windows.h>

#include <vector>

#include "updater/addons/addon_paths.h"
#include "updater/addons/addon_platform.h"
#include "updater/addons/addon_staging.h"
#include "updater/staging/secure_folder.h"
#include "updater/documents/json.h"
#include "updater/exit_code.h"
#include "updater/staging/apply_journal.h"
#include "updater/staging/staging.h"
#include "updater/system/console.h"
#include "updater/system/folder_tree.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/system/programs.h"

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

// A file, not a folder: only a file can be started.
bool IsProgramFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsBareName(const std::wstring& name) {
  return !name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos;
}

// The file a program name stands for: ".exe" is added when its last part has no extension.
std::wstring WithProgramExtension(const std::wstring& name) {
  const size_t lastPart = name.find_last_of(L"\\/");
  const size_t dot = name.rfind(L'.');
  const bool hasExtension = dot != std::wstring::npos && (lastPart == std::wstring::npos || dot > lastPart);
  return hasExtension ? name : name + L".exe";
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
    return ResultOf(ExitCode::AddonNotForPlatform);
  }
  for (auto& [path, file] : addon.files) file.state = FileState::ToDownload;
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

std::optional<InstallerCommand> UninstallerCommandFor(const std::wstring& command, const std::wstring& systemFolder,
                                                      const std::function<bool(const std::wstring&)>& isFile) {
  size_t start = 0;
  while (start < command.size() && IsSpace(command[start])) ++start;
  if (start == command.size()) return std::nullopt;
  // The names the command may mean, the most likely first: a quoted name is one name; an
  // unquoted one ends at a space, and a full path with spaces in it may end at any of them.
  std::vector<std::wstring> names;
  if (command[start] == L'"') {
    const size_t close = command.find(L'"', start + 1);
    names.push_back(command.substr(start + 1, close == std::wstring::npos ? std::wstring::npos : close - start - 1));
  } else {
    for (size_t end = start; end <= command.size(); ++end) {
      if (end == command.size() || IsSpace(command[end])) names.insert(names.begin(), command.substr(start, end - start));
    }
  }
  const std::wstring& first = names.back();  // up to the first space, or the quoted name
  if (IsBareName(first)) {
    if (systemFolder.empty()) return std::nullopt;
    const std::wstring program = systemFolder + L"\\" + WithProgramExtension(first);
    if (!isFile(program)) return std::nullopt;
    return InstallerCommand{program, command};
  }
  for (const std::wstring& name : names) {
    if (!IsFullPath(name)) continue;
    const std::wstring program = WithProgramExtension(name);
    if (isFile(program)) return InstallerCommand{program, command};
  }
  return std::nullopt;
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

int RunInstaller(SAddon& addon, const AddonFolders& folders, const std::wstring& earlierEntry) {
  const std::wstring secureFolder = ClaimSecureFolder(folders.secureFolder);
  const std::wstring staging = secureFolder.empty() ? L"" : MakeStagingFolder(secureFolder, addon.id);
  for (auto& [path, file] : addon.files) file.state = FileState::Downloaded;
  std::optional<std::vector<CheckedFile>> checked =
      staging.empty() ? std::nullopt
                      : StageCheckedFiles(folders.tempFolder + L"\\" + addon.id, secureFolder, addon.id, addon.files);
  if (!checked) {
    if (!secureFolder.empty()) RemoveDirectoryW(secureFolder.c_str());
    Print(L"Failed to secure addon files - possible tampering detected");
    return ResultOf(ExitCode::AddonInstallerFailed);
  }
  // Only a file that was just checked is started; an installer outside the file list could be
  // anything left in the staging folder.
  if (!IsListedInstaller(addon)) return ResultOf(ExitCode::AddonInstallerFailed);
  // An entry that is there before the installer runs is not its install (unless this addon's
  // installer made it the last time): the document naming the key is covered by no signature,
  // and a removal later runs whatever command the entry holds.
  const bool someoneElsesEntry = !addon.uninstallKey.empty() && !QueryUninstallString(addon.uninstallKey).empty() &&
                                 !IsSameRegistryKey(earlierEntry, addon.uninstallKey);
  UniqueEnvironment inherited(GetEnvironmentStringsW());
  std::wstring environment = InstallerEnvironment(inherited.Get(), folders.installFolder);
  const InstallerCommand command = InstallerCommandFor(staging + L"\\" + addon.installer, SystemFolder());
  std::wstring commandLine = command.commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  // Started in its staging folder: the command shell of a ".cmd" installer looks for every
  // program it names in its working folder first, and only the addon's checked files are there.
  if (!CreateProcessW(command.application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), staging.c_str(), &startup, &started)) {
    return ResultOf(ExitCode::AddonInstallerFailed);
  }
  checked->clear();  // the installer runs: the copies may be used as it likes from now on
  WaitAndClose(started);
  if (addon.uninstallKey.empty()) return 0;
  if (QueryUninstallString(addon.uninstallKey).empty() || someoneElsesEntry) return ResultOf(ExitCode::AddonInstallerFailed);
  addon.createdUninstallKey = addon.uninstallKey;
  return 0;
}

// An addon whose installer is among its downloaded files is installed by that installer.
bool HasDownloadedInstaller(const SAddon& addon, const AddonFolders& folders) {
  return !addon.installer.empty() && FileIsThere(folders.tempFolder + L"\\" + addon.id + L"\\" + addon.installer);
}

// The files of a file addon's version in one all-or-nothing apply; the files of the version it
// replaces (relative to the install folder) go in the same apply. The folders made for the
// addon's place belong to the apply and go again when it fails.
int ApplyAddonFiles(SAddon& addon, const AddonFolders& folders, const std::vector<std::wstring>& retired) {
  if (addon.installPath.empty()) return ResultOf(ExitCode::AddonNoInstallPath);
  return ApplyFilesIn(folders.installFolder, AddonFolder(folders.installFolder, addon.installPath),
                      folders.tempFolder + L"\\" + addon.id, addon.files, retired);
}

}  // namespace

int InstallAddon(SAddon& addon, const AddonFolders& folders, const std::wstring& earlierEntry) {
  addon.createdUninstallKey.clear();  // only an installer that runs now can make an entry its own
  if (HasDownloadedInstaller(addon, folders)) return RunInstaller(addon, folders, earlierEntry);
  return ApplyAddonFiles(addon, folders, {});
}

int UpdateAddon(SAddon& addon, const SAddon& installed, const AddonFolders& folders) {
  // An installer on either side cannot be taken back: the old version is removed first, as
  // its uninstaller or the new installer expects.
  if (!installed.uninstallKey.empty() || installed.installPath.empty() || HasDownloadedInstaller(addon, folders)) {
    UninstallAddon(installed, folders.installFolder);
    return InstallAddon(addon, folders, installed.createdUninstallKey);
  }
  addon.createdUninstallKey.clear();
  // File addon over file addon: the old version's files stay aside until every new file is in
  // place, and all come back when any step fails, so a failed update leaves the old version
  // whole and installed.
  std::wstring oldPlace = installed.installPath.substr(1);
  while (!oldPlace.empty() && oldPlace.back() == L'\\') oldPlace.pop_back();
  if (!oldPlace.empty()) oldPlace += L"\\";
  std::vector<std::wstring> retired;
  for (const auto& [path, file] : installed.files) retired.push_back(oldPlace + path);
  const int result = ApplyAddonFiles(addon, folders, retired);
  // As a removal does: the old version's folder goes when nothing is left in it.
  if (result >= 0 && installed.installPath != L"\\") DeleteTree(folders.installFolder, installed.installPath, false);
  return result;
}

int UninstallAddon(const SAddon& record, const std::wstring& installFolder) {
  if (!record.uninstallKey.empty()) {
    const std::wstring command = QueryUninstallString(record.uninstallKey);
    if (command.empty()) return 0;
    // Another product's entry (named by a changed document, or in a record that predates the
    // mark) is left alone: it is still there, as after an uninstaller that failed.
    if (!IsSameRegistryKey(record.createdUninstallKey, record.uninstallKey)) return ResultOf(ExitCode::AddonInstallerFailed);
    const std::wstring systemFolder = SystemFolder();
    const std::optional<InstallerCommand> program = UninstallerCommandFor(command, systemFolder, IsProgramFile);
    if (!program) return ResultOf(ExitCode::AddonInstallerFailed);
    std::wstring commandLine = program->commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // In the system folder: a command shell or installer engine started here looks for the
    // programs it names in its working folder first.
    if (!CreateProcessW(program->application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        systemFolder.c_str(), &startup, &started)) {
      return ResultOf(ExitCode::AddonInstallerFailed);
    }
    WaitAndClose(started);
    return QueryUninstallString(record.uninstallKey).empty() ? 0 : ResultOf(ExitCode::AddonInstallerFailed);
  }
  if (record.installPath.empty()) return ResultOf(ExitCode::AddonNoInstallPath);
  const std::wstring folder = AddonFolder(installFolder, record.installPath);
  for (const auto& [path, file] : record.files) {
    const std::wstring target = folder + L"\\" + path;
    if (!DeleteFileW(target.c_str()) && FileIsThere(target)) return ResultOf(ExitCode::AddonFileNotDeleted);
  }
  if (record.installPath != L"\\") DeleteTree(installFolder, record.installPath, false);
  return 0;
}

}  // namespace freshen
