#pragma once
// Installing and removing one addon: by its own installer program, or by copying its files
// into a folder below the platform's install folder. Results are the run's result values.

#include <functional>
#include <optional>
#include <string>

#include "updater/documents/addon_documents.h"

namespace freshen {

// The folders one addon step works with.
struct AddonFolders {
  std::wstring tempFolder;     // downloads: tempFolder\id
  std::wstring installFolder;  // the platform; records in installFolder\addons
  std::wstring secureFolder;   // staging of installer addons: secureFolder\id
};

// InstallFolder\addons\<id>.json
std::wstring AddonRecordPath(const std::wstring& installFolder, const std::wstring& id);
// The record of an installed addon, read with base keys only; nothing when it is missing,
// unreadable, or names a path that would leave its folder.
std::optional<SAddon> LoadInstalledAddon(const std::wstring& installFolder, const std::wstring& id);

// Every file fetched (or found intact) into tempFolder\id; -12 without files; 0 at "scan".
int DownloadAddon(SAddon& addon, const std::wstring& step, const std::wstring& tempFolder);
// earlierEntry: the uninstall entry this addon's installer made in an earlier install (its
// record's createdUninstallKey), which may be there before the installer runs again. The
// addon's createdUninstallKey is set to its uninstallKey when the entry is its installer's own.
int InstallAddon(SAddon& addon, const AddonFolders& folders, const std::wstring& earlierEntry = {});
// Replaces the installed version (its record) by the addon, with the same results. A file
// addon over a file addon is one apply that is all or nothing (a failure gives -9 and leaves
// the installed version whole); anything else is the old version's removal and the install.
int UpdateAddon(SAddon& addon, const SAddon& installed, const AddonFolders& folders);
// An uninstall entry is run only when the record says the addon's own installer made it.
int UninstallAddon(const SAddon& record, const std::wstring& installFolder);

// The program an installer or uninstaller command starts, and its command line.
struct InstallerCommand {
  std::wstring application;  // the program file started, by its full path
  std::wstring commandLine;
};
// The command line that starts a staged installer: a ".cmd" or ".bat" through the command
// shell of the system folder ("<system>\cmd.exe /c "<installer>""), anything else by itself.
InstallerCommand InstallerCommandFor(const std::wstring& installerPath, const std::wstring& systemFolder);
// The program an uninstall entry's command names, by its full path, with the command line as
// written. The utility runs with administrator rights, so the program is never looked for
// where others can put one (beside the utility, in the working folder, along PATH): a bare
// name such as "MsiExec.exe /X{...}" is taken from the system folder only, a full path as it
// is (unquoted with spaces: the longest one that names a file), ".exe" added to a name without
// extension as Windows does. A relative path, or no such file, gives nothing.
std::optional<InstallerCommand> UninstallerCommandFor(const std::wstring& command, const std::wstring& systemFolder,
                                                      const std::function<bool(const std::wstring&)>& isFile);
// The environment block with "CLSTHOME=<installFolder>" appended at its end.
std::wstring InstallerEnvironment(const wchar_t* environment, const std::wstring& installFolder);

}  // namespace freshen
