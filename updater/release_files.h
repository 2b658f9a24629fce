#pragma once
// The release files of one update: which installed files differ from a signed release, their
// download into the temp folder, their staging in the secure folder and their installation.
// Addons use the same download, staging and install functions with folders of their own.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "updater/records.h"

namespace freshen {

// File name patterns selected by a "/scope:" word, or no filter (every file).
using ScopeFilter = std::optional<std::vector<std::wstring>>;

ScopeFilter ScopeFilterFor(const std::wstring& scope);
bool MatchesFilter(const ScopeFilter& filter, const std::wstring& path);

// Relative path to file (path and hash only) of every regular file below the folder; links and
// junctions are neither hashed nor followed.
SFileMap HashInstalledFiles(const std::wstring& folder);
// Marks the differing files of the release (state 1, others 0); the result is their number.
int ScanRelease(SRelease& release, const std::wstring& installFolder, const ScopeFilter& filter);
// Downloads the files in state 1 into the folder: their number, or -4 / -7.
int DownloadFiles(const std::wstring& folder, SFileMap& files);
// Copies the files in state 1 or 2 into the secure folder and checks them again there.
bool SecureFiles(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files);
// Stages and installs the files in state 2, all or nothing: the number of files installed,
// -10 when staging failed, or -9 when one could not be installed and all were put back.
int ApplyFiles(const std::wstring& targetFolder, const std::wstring& fromFolder, SFileMap& files);
// The same for a target folder below the platform's install folder (an addon's folder): the
// files it replaces are kept aside, and an unfinished apply is found, in the install folder.
int ApplyFilesIn(const std::wstring& installFolder, const std::wstring& targetFolder, const std::wstring& fromFolder,
                 SFileMap& files);
// One release step ("", "scan", "prepare", "apply" or another word); -10 without release or files.
int RunReleaseStep(std::optional<SRelease>& release, const std::wstring& step, const std::wstring& tempFolder,
                   const std::wstring& installFolder, const std::wstring& scope);

// Folder part ("\" and the text before the last backslash, or empty) and name of a relative path.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path);
void CreateSubfolders(const std::wstring& base, const std::wstring& relative);
bool DeleteTree(const std::wstring& base, const std::wstring& relative, bool deleteFiles);

// True when a relative path or name taken from a document or the command line stays inside the
// folder it is joined to: not absolute, drive-qualified, UNC or a device path, no ".." segment,
// no ":", no forward slash, no reserved device name. `allowSubfolders` false also refuses "\".
bool IsConfinedPath(const std::wstring& relative, bool allowSubfolders = true);

}  // namespace freshen
