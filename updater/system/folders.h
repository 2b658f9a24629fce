#pragma once
// The folders one run works in.

#include <string>

namespace freshen {

// The /temp: value with one trailing backslash removed, or, when it is empty, the system's
// temporary path (which ends with a backslash) followed by "cloister-updater".
std::wstring TempFolderFrom(const std::wstring& option, const std::wstring& systemTemp);
std::wstring SystemTempPath();
// Where downloaded files are staged and checked again before they are installed or run:
// the Windows folder's Temp\cloister-updater.
std::wstring SecureFolder();

}  // namespace freshen
