#pragma once
// The files of one update: their download into the temp folder, their staging in the secure
// folder and their installation. Addons use the same functions with folders of their own.

#include <string>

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
int ApplyFilesIn(const std::wstring& installFolder, const std::wstring& targetFolder, const std::wstring& fromFolder,
                 SFileMap& files);

}  // namespace freshen
