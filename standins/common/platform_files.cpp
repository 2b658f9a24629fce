#include "standins/common/platform_files.h"

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/registry.h"
#include "shared/text.h"

using namespace shared;

namespace standin {

namespace {

// A new INI file starts with the UTF-16 mark so the profile functions keep it in UTF-16 and
// values in any script survive.
void EnsureUnicodeIni(const std::wstring& path) {
  // CREATE_NEW fails when the file exists, so only a brand-new file gets the mark and existing
  // content is never touched.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.Get(), "\xFF\xFE", 2, &written, nullptr);
}

}  // namespace

std::wstring OwnModuleFolder() {
  HMODULE self = nullptr;
  // Passing this function's own address finds the module this code is linked into, which is a
  // library when it runs inside one. The unchanged refcount means the handle needs no freeing.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &self);
  wchar_t path[1024] = {};
  const DWORD length = GetModuleFileNameW(self, path, 1024);
  // A length of 1024 means the name was cut short, so no partial path is returned.
  if (length == 0 || length >= 1024) return {};
  return ParentFolder(path);
}

std::wstring InstalledPlatformFolder() {
  std::wstring image =
      ReadRegistryString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\ClstSvc", L"ImagePath");
  // Quoted image paths are unwrapped: "C:\P\svc.exe" -r becomes C:\P\svc.exe, whose folder C:\P is
  // returned.
  if (!image.empty() && image[0] == L'"') {
    const size_t close = image.find(L'"', 1);
    image = image.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  }
  return ParentFolder(image);
}

std::wstring CallLogPath(const std::wstring& platformFolder) { return JoinPath(platformFolder, L"calls.log"); }
std::wstring SettingsIniPath(const std::wstring& platformFolder) { return JoinPath(platformFolder, L"ClstIni.ini"); }
std::wstring ControlIniPath(const std::wstring& platformFolder) { return JoinPath(platformFolder, L"control.ini"); }

void AppendCallLog(const std::wstring& platformFolder, const std::wstring& program, const std::wstring& arguments) {
  // FILE_APPEND_DATA puts each write at the end even with other writers, and OPEN_ALWAYS creates
  // the log on first use.
  UniqueFile file(CreateFileW(CallLogPath(platformFolder).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string line = WideToUtf8(arguments.empty() ? program : program + L" " + arguments) + "\r\n";
  DWORD written = 0;
  WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::wstring WorkingFolderLogPath(const std::wstring& platformFolder) {
  return JoinPath(platformFolder, L"working-folders.log");
}

void AppendWorkingFolder(const std::wstring& platformFolder, const std::wstring& program) {
  // OPEN_EXISTING means nothing is written when no test made the log.
  UniqueFile file(CreateFileW(WorkingFolderLogPath(platformFolder).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  wchar_t folder[1024] = {};
  const DWORD length = GetCurrentDirectoryW(1024, folder);
  // A result of 1024 or more is the size needed, meaning the folder did not fit.
  if (length == 0 || length >= 1024) return;
  const std::string line = WideToUtf8(program + L" " + std::wstring(folder, length)) + "\r\n";
  DWORD written = 0;
  WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::wstring ReadIniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& name) {
  wchar_t value[4096] = {};
  // A missing file, section or name yields the empty default, and longer values are cut to the
  // buffer.
  GetPrivateProfileStringW(section.c_str(), name.c_str(), L"", value, 4096, iniPath.c_str());
  return value;
}

bool WriteIniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& name,
                   const std::wstring& value) {
  EnsureUnicodeIni(iniPath);
  return WritePrivateProfileStringW(section.c_str(), name.c_str(), value.c_str(), iniPath.c_str()) != 0;
}

bool RemoveIniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& name) {
  // Removing from a missing file counts as done.
  if (!FileExists(iniPath)) return true;
  return WritePrivateProfileStringW(section.c_str(), name.c_str(), nullptr, iniPath.c_str()) != 0;
}

void HangIfAsked(const std::wstring& platformFolder, const std::wstring& program) {
  const std::wstring ms = ReadIniValue(ControlIniPath(platformFolder), L"Hang", program);
  // A value that isn't a number reads as 0, so Sleep(0) only yields. Example: prog.exe=3000 under
  // [Hang] delays 3 seconds.
  if (!ms.empty()) Sleep(static_cast<DWORD>(_wtoi(ms.c_str())));
}

}  // namespace standin
