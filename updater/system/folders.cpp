#include "updater/system/folders.h"

#include <windows.h>

namespace freshen {

std::wstring TempFolderFrom(const std::wstring& option, const std::wstring& systemTemp) {
  if (option.empty()) return systemTemp + L"cloister-updater";
  if (option.back() == L'\\') return option.substr(0, option.size() - 1);
  return option;
}

std::wstring SystemTempPath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, path);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

std::wstring SecureFolder() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0) + L"\\Temp\\cloister-updater";
}

}  // namespace freshen
