/*
 * Builds the folder paths one run uses and decides which folder takes its downloads. The helpers
 * only read system paths and build or compare texts. ChooseTempFolder combines them, turning
 * TempFolderFacts into a path and a flag that says whether the folder must be secured before use.
 */
#include "updater/system/folders.h"

#include <windows.h>

namespace freshen {
namespace {

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

std::wstring TempFolderFrom(const std::wstring& option, const std::wstring& systemTemp) {
  if (option.empty()) return systemTemp + L"cloister-updater";
  if (option.back() == L'\\') return option.substr(0, option.size() - 1);
  return option;
}

std::wstring SystemTempPath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, path);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  // The path may come in its short form (ADMINI~1): the long form compares with other paths.
  wchar_t longPath[MAX_PATH] = {};
  const DWORD longLength = GetLongPathNameW(path, longPath, MAX_PATH);
  if (longLength > 0 && longLength < MAX_PATH) return std::wstring(longPath, longLength);
  return std::wstring(path, length);
}

std::wstring SecureFolder() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0) + L"\\Temp\\cloister-updater";
}

std::wstring SecuredTempFolder(const std::wstring& secureFolder) { return secureFolder + L"-downloads"; }

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring left = WithoutTrailingBackslashes(a);
  const std::wstring right = WithoutTrailingBackslashes(b);
  return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                              static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

TempFolderChoice ChooseTempFolder(const TempFolderFacts& facts) {
  const TempFolderChoice secured{SecuredTempFolder(facts.secureFolder), true};
  const std::wstring folder = TempFolderFrom(facts.option, facts.systemTemp);
  // Staging copies each download into the secure folder: the two can never be one folder.
  if (SameFolder(folder, facts.secureFolder)) return secured;
  // An option that is not the secure folder is used as given, whatever the other facts say.
  if (!facts.option.empty()) return {folder, false};
  // Example: an elevated run with no option gets the secure folder with "-downloads" appended,
  // marked secured.
  if (facts.localSystem || facts.elevated || facts.systemTempShared) return secured;
  return {folder, false};
}

}  // namespace freshen
