#pragma once
// Installing and removing one addon: by its own installer program, or by copying its files
// into a folder below the platform's install folder. Results are the run's result values.

#include <optional>
#include <string>

#include "updater/documents/addon_documents.h"

namespace freshen {

inline constexpr int kAddonNoList = -3;
inline constexpr int kAddonBadSignature = -6;
inline constexpr int kAddonNotFound = -11;
inline constexpr int kAddonNotForPlatform = -12;
inline constexpr int kAddonNoInstallPath = -13;
inline constexpr int kAddonInstallerFailed = -14;
inline constexpr int kAddonFileNotDeleted = -15;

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
int InstallAddon(SAddon& addon, const AddonFolders& folders);
int UninstallAddon(const SAddon& record, const std::wstring& installFolder);

// The command line that starts a staged installer: a ".cmd" or ".bat" through the command
// shell of the system folder ("<system>\cmd.exe /c "<installer>""), anything else by itself.
struct InstallerCommand {
  std::wstring application;  // the program file started, by its full path
  std::wstring commandLine;
};
InstallerCommand InstallerCommandFor(const std::wstring& installerPath, const std::wstring& systemFolder);
// The environment block with "CLSTHOME=<installFolder>" appended at its end.
std::wstring InstallerEnvironment(const wchar_t* environment, const std::wstring& installFolder);

}  // namespace freshen
