#pragma once
// The files of one update: their download into the temp folder, their staging in the secure
// folder and their installation. Addons use the same functions with folders of their own.

#include <string>
#include <vector>

#include "updater/documents/release_records.h"

namespace freshen {

// Downloads the files marked ToDownload into the folder: their number, or FetchFailed /
// BadDownload.
int DownloadFiles(const std::wstring& folder, SFileMap& files);
// Copies the files marked ToDownload or Downloaded into the secure folder and checks them
// again there.
bool SecureFiles(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files);
// Stages and installs the Downloaded files, all or nothing: the number of files installed,
// FilesNotSecured when staging failed, or ApplyFailed when one could not be installed and all
// were put back.
int ApplyFiles(const std::wstring& targetFolder, const std::wstring& fromFolder, SFileMap& files);
// The same for a target folder below the platform's install folder (an addon's folder): the
// files it replaces are kept aside, and an unfinished apply is found, in the install folder.
// `retired`: the files of the version the new files replace, relative to the install folder.
// Those the new files do not overwrite go in the same apply: kept aside until every new file
// is in place, and put back with the others when any step fails.
int ApplyFilesIn(const std::wstring& installFolder, const std::wstring& targetFolder, const std::wstring& fromFolder,
                 SFileMap& files, const std::vector<std::wstring>& retired = {});

}  // namespace freshen
