#pragma once
// The files of one update: their download into the temp folder, their staging in the secure
// folder and their installation. Addons use the same functions with folders of their own.

#include <string>

#include "updater/documents/release_records.h"

namespace freshen {

// Downloads the files in state 1 into the folder: their number, or -4 / -7.
int DownloadFiles(const std::wstring& folder, SFileMap& files);
// Copies the files in state 1 or 2 into the secure folder and checks them again there.
bool SecureFiles(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files);
// Stages and installs the files in state 2: the number of files handled, or -10.
int ApplyFiles(const std::wstring& targetFolder, const std::wstring& fromFolder, SFileMap& files);

}  // namespace freshen
