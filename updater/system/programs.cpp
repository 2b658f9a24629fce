/*
 * Finds the system folder and starts programs by their full path with that folder as the working
 * folder. ShellStartInSystemFolder uses the other two to refuse a relative program or an
 * unreadable folder before the shell is called.
 */
#include "updater/system/programs.h"

#include <windows.h>
#include <shellapi.h>

namespace freshen {

std::wstring SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

bool IsFullPath(const std::wstring& path) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // OR with 0x20 lowercases an ASCII letter, so C:\x and c:/x pass. C:x depends on the drive's
  // current folder, so it does not.
  if (path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') && path[1] == L':' && separator(path[2])) {
    return true;
  }
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

bool ShellStartInSystemFolder(const wchar_t* verb, const std::wstring& program, const std::wstring& parameters,
                              UniqueHandle& process) {
  // Emptied first, so every false return leaves process empty.
  process.Reset();
  const std::wstring folder = SystemFolder();
  if (!IsFullPath(program) || folder.empty()) return false;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = verb;
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return false;
  process.Reset(info.hProcess);
  return true;
}

}  // namespace freshen
