#include "standins/cloister/install.h"

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/common/box_view.h"
#include "standins/common/platform_files.h"

namespace standin {

namespace {

constexpr wchar_t kServiceName[] = L"ClstSvc";
constexpr const wchar_t* kPrograms[] = {L"Portal.exe", L"ClstIni.exe", L"ClstDll.dll", L"DrvCtl.exe", L"ClstSvc.exe"};

bool WaitForState(SC_HANDLE service, DWORD state) {
  for (int i = 0; i < 200; ++i) {
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == state) return true;
    Sleep(50);
  }
  return false;
}

UniqueService OpenPlatformService(DWORD access) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return {};
  return UniqueService(OpenServiceW(manager.Get(), kServiceName, access));
}

// A program that is in use (the library loaded by the test process itself) cannot be replaced;
// one that already holds the same bytes needs no copy.
std::string FileBytes(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (file && ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

bool CopyProgram(const std::wstring& from, const std::wstring& to) {
  if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
  const std::string source = FileBytes(from);
  return !source.empty() && FileBytes(to) == source;
}

bool RegisterService(const std::wstring& folder) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return false;
  const std::wstring image = Quote(JoinPath(folder, L"ClstSvc.exe"));
  UniqueService existing(OpenServiceW(manager.Get(), kServiceName, SERVICE_ALL_ACCESS));
  if (existing) {
    return ChangeServiceConfigW(existing.Get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, image.c_str(),
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
  }
  UniqueService created(CreateServiceW(manager.Get(), kServiceName, L"Cloister Service", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  return created.Valid();
}

}  // namespace

std::wstring StandinProgramsFolder() {
  const std::wstring build = EnvironmentVariable(L"VELMORA_BUILD_DIR");
  if (!build.empty() && build[0] == L'/') return L"Z:" + NormalizePath(build) + L"\\bin\\standins";
  return JoinPath(ParentFolder(ParentFolder(OwnExePath())), L"bin\\standins");
}

bool InstallStandinPlatform(const std::wstring& folder) {
  StopStandinService();
  if (!CreateFolders(folder)) return false;
  const std::wstring source = StandinProgramsFolder();
  for (const wchar_t* program : kPrograms) {
    if (!CopyProgram(JoinPath(source, program), JoinPath(folder, program))) return false;
  }
  DeleteFileW(CallLogPath(folder).c_str());
  DeleteFileW(SettingsIniPath(folder).c_str());
  DeleteFileW(ControlIniPath(folder).c_str());
  return RegisterService(folder);
}

bool StartStandinService() {
  UniqueService service = OpenPlatformService(SERVICE_START | SERVICE_QUERY_STATUS);
  if (!service) return false;
  SERVICE_STATUS status = {};
  if (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING) return true;
  if (!StartServiceW(service.Get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) return false;
  return WaitForState(service.Get(), SERVICE_RUNNING);
}

bool StopStandinService() {
  UniqueService service = OpenPlatformService(SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (!service) return false;
  SERVICE_STATUS status = {};
  if (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_STOPPED) return true;
  ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  return WaitForState(service.Get(), SERVICE_STOPPED);
}

bool UninstallStandinPlatform(const std::wstring& folder) {
  StopStandinService();
  UniqueService service = OpenPlatformService(DELETE);
  const bool removed = !service || DeleteService(service.Get());
  service.Reset();
  if (FolderExists(folder)) RemoveFolderTree(folder);
  return removed && !FolderExists(folder);
}

std::vector<std::wstring> ReadCallLog(const std::wstring& folder) {
  std::vector<std::wstring> lines;
  const std::wstring text = ReadTextFile(CallLogPath(folder));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

void ClearCallLog(const std::wstring& folder) { DeleteFileW(CallLogPath(folder).c_str()); }

bool SetStandinControl(const std::wstring& section, const std::wstring& name, const std::wstring& value,
                       const std::wstring& folder) {
  return value.empty() ? RemoveIniValue(ControlIniPath(folder), section, name)
                       : WriteIniValue(ControlIniPath(folder), section, name, value);
}

}  // namespace standin
