/*
 * Locates the sandbox platform through its service's registry entry and checks the folder that
 * entry points to. That folder then feeds the service check, the one-time load of the platform's
 * library, and the box queries built on that library. The library and its two entry points are
 * cached once per process in a function-local PlatformApi.
 */
#include "shared/platform.h"

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "shared/registry.h"

namespace shared {

namespace {

constexpr wchar_t kServiceName[] = L"ClstSvc";
constexpr wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\ClstSvc";
constexpr const wchar_t* kUninstallKeys[] = {
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cloister",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cloister-Plus_is1",
};

// Created on first use and shared by every LoadPlatformApi call in the process.
PlatformApi& ProcessPlatformApi() {
  static PlatformApi api;
  return api;
}

}  // namespace

std::wstring ImagePathFolder(const std::wstring& imagePath) {
  std::wstring program = imagePath;
  // "\"C:\P\Svc.exe\" -x" becomes "C:\P\Svc.exe", so the folder is "C:\P"; an opening quote with
  // no closing one keeps everything after it.
  if (!program.empty() && program[0] == L'"') {
    const size_t close = program.find(L'"', 1);
    program = program.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  }
  return ParentFolder(program);
}

std::wstring PlatformFolder() {
  const std::wstring folder = ImagePathFolder(ReadRegistryString(HKEY_LOCAL_MACHINE, kServiceKey, L"ImagePath"));
  if (folder.empty()) return {};
  if (!FileExists(folder + L"\\Portal.exe") || !FileExists(folder + L"\\ClstIni.exe")) return {};
  return folder;
}

bool IsPlatformServiceRunning() {
  if (PlatformFolder().empty()) return false;
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  UniqueService service(OpenServiceW(manager.Get(), kServiceName, SERVICE_QUERY_STATUS));
  if (!service) return false;
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.Get(), &status)) return false;
  return status.dwCurrentState == SERVICE_RUNNING;
}

std::wstring PlatformUninstallCommand() {
  // The first key with a non-empty QuietUninstallString wins, read in the 64-bit view.
  for (const wchar_t* key : kUninstallKeys) {
    const std::wstring command =
        ReadRegistryString(HKEY_LOCAL_MACHINE, key, L"QuietUninstallString", RegistryView::Bits64);
    if (!command.empty()) return command;
  }
  return {};
}

const PlatformApi& LoadPlatformApi() {
  PlatformApi& api = ProcessPlatformApi();
  // A failed load leaves module null, so the next call tries again; an entry point that is not
  // found stays null, which callers check.
  if (api.module) return api;
  const std::wstring folder = PlatformFolder();
  if (folder.empty()) return api;
  // The library's own folder is searched for what it depends on. It stays loaded until the
  // process ends, so it is held by a plain handle rather than an owner.
  api.module = LoadLibraryExW((folder + L"\\ClstDll.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!api.module) return api;
  api.queryProcess = reinterpret_cast<QueryProcessFunction>(GetProcAddress(api.module, "ClstApi_QueryProcess"));
  api.queryBoxPath = reinterpret_cast<QueryBoxPathFunction>(GetProcAddress(api.module, "ClstApi_QueryBoxPath"));
  return api;
}

std::wstring ProcessBoxName(DWORD processId) {
  const PlatformApi& api = LoadPlatformApi();
  if (!api.queryProcess) return {};
  wchar_t boxName[40] = {};
  wchar_t imageName[100] = {};
  wchar_t sid[100] = {};
  ULONG sessionId = 0;
  // The process id goes in the entry point's HANDLE-sized first parameter, not as an opened
  // handle; any non-zero result is taken as failure.
  const HANDLE id = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(processId));
  if (api.queryProcess(id, boxName, imageName, sid, &sessionId) != 0) return {};
  boxName[39] = L'\0';  // a platform that filled the whole buffer
  return boxName;
}

bool IsUnboxedSteamRunning() {
  for (DWORD id : ListProcessIds(L"steam.exe")) {
    // When the platform's library cannot be loaded, every box name is empty, so any process of
    // that name counts as outside the boxes.
    if (ProcessBoxName(id).empty()) return true;
  }
  return false;
}

}  // namespace shared
