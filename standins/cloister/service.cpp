#include "standins/cloister/service.h"

#include <windows.h>

#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/cloister/platform_layout.h"

using namespace shared;

namespace standin {

namespace {

// Gives up at the first failed status query as well as after about ten seconds.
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
  // When the manager cannot be opened with full rights, an empty handle is returned and callers
  // treat the service as absent.
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return {};
  return UniqueService(OpenServiceW(manager.Get(), kStandinServiceName, access));
}

}  // namespace

bool RegisterStandinService(const std::wstring& folder, ServiceStart start) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return false;
  // Quoted so the space in a folder such as "C:\Program Files\Cloister" is not read as the end of
  // the program's name.
  const std::wstring image = Quote(JoinPath(folder, kStandinServiceProgram));
  // Disabled makes every start fail. Otherwise the start type is demand start, never automatic.
  const DWORD startType = start == ServiceStart::Disabled ? SERVICE_DISABLED : SERVICE_DEMAND_START;
  UniqueService existing(OpenServiceW(manager.Get(), kStandinServiceName, SERVICE_ALL_ACCESS));
  if (existing) {
    // The start type is set as well: an earlier registration may have been disabled.
    return ChangeServiceConfigW(existing.Get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, image.c_str(),
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
  }
  UniqueService created(CreateServiceW(manager.Get(), kStandinServiceName, L"Cloister Service", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL, image.c_str(),
                                       nullptr, nullptr, nullptr, nullptr, nullptr));
  return created.Valid();
}

bool StartStandinService() {
  UniqueService service = OpenPlatformService(SERVICE_START | SERVICE_QUERY_STATUS);
  if (!service) return false;
  SERVICE_STATUS status = {};
  // A service already running counts as started without a start call. A start racing another one
  // is accepted through ERROR_SERVICE_ALREADY_RUNNING.
  if (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING) return true;
  if (!StartServiceW(service.Get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) return false;
  return WaitForState(service.Get(), SERVICE_RUNNING);
}

bool StopStandinService() {
  UniqueService service = OpenPlatformService(SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (!service) return false;
  SERVICE_STATUS_PROCESS process = {};
  DWORD needed = 0;
  // The extended status also gives the process id. If the query fails, the zeroed struct leaves no
  // id and the code goes on to stop the service.
  if (QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process), sizeof process,
                           &needed) &&
      process.dwCurrentState == SERVICE_STOPPED) {
    return true;
  }
  // The service reports "stopped" a moment before its process ends, and until then its
  // program file cannot be replaced or deleted.
  UniqueHandle running(process.dwProcessId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, process.dwProcessId) : nullptr);
  SERVICE_STATUS status = {};
  // The control's result is not checked. Whether the stop worked is judged only by the polled
  // state.
  ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  if (!WaitForState(service.Get(), SERVICE_STOPPED)) return false;
  // Up to five more seconds for the process itself. A timeout still returns true.
  if (running) WaitForSingleObject(running.Get(), 5000);
  return true;
}

bool RemoveStandinService() {
  // The stop's result is ignored, so a service that will not stop still gets a delete attempt.
  StopStandinService();
  UniqueService service = OpenPlatformService(DELETE);
  if (service) DeleteService(service.Get());
  // This handle is closed before the check. A registration marked for deletion is removed only
  // after every handle to it is closed, so until then it could still be opened.
  service.Reset();
  return !IsStandinServiceRegistered();
}

// Registered means the service opens for status queries. A manager that cannot be opened therefore
// also reads as not registered.
bool IsStandinServiceRegistered() { return OpenPlatformService(SERVICE_QUERY_STATUS).Valid(); }

}  // namespace standin
