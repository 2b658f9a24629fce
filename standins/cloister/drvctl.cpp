// Stand-in of the platform's driver utility: every call is logged and succeeds; "stop ClstSvc"
// and "start ClstSvc" really stop and start the stand-in service, so that an update can
// replace the service's program in between, as it must with the real platform.
#include <windows.h>

#include "standins/common/command_line.h"
#include "standins/common/platform_files.h"

namespace {

struct ServiceHandle {
  SC_HANDLE handle = nullptr;
  explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle() {
    if (handle) CloseServiceHandle(handle);
  }
};

void ControlPlatformService(bool start) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.handle) return;
  ServiceHandle service(OpenServiceW(manager.handle, L"ClstSvc", SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS));
  if (!service.handle) return;
  SERVICE_STATUS status = {};
  if (start) {
    StartServiceW(service.handle, 0, nullptr);
  } else {
    ControlService(service.handle, SERVICE_CONTROL_STOP, &status);
  }
  const DWORD wanted = start ? SERVICE_RUNNING : SERVICE_STOPPED;
  for (int i = 0; i < 200; ++i) {
    if (QueryServiceStatus(service.handle, &status) && status.dwCurrentState == wanted) return;
    Sleep(100);
  }
}

}  // namespace

int wmain() {
  const std::wstring folder = standin::OwnModuleFolder();
  const std::wstring arguments = standin::OwnArguments();
  standin::AppendCallLog(folder, L"DrvCtl.exe", arguments);
  standin::AppendWorkingFolder(folder, L"DrvCtl.exe");
  standin::HangIfAsked(folder, L"DrvCtl.exe");
  // Only the copy in the installed platform's folder controls the service: copies elsewhere
  // (beside a test's Freshen.exe) leave the service of other tests alone.
  const bool installed = CompareStringOrdinal(standin::InstalledPlatformFolder().c_str(), -1, folder.c_str(), -1, TRUE) == CSTR_EQUAL;
  if (installed && arguments == L"stop ClstSvc") ControlPlatformService(false);
  if (installed && arguments == L"start ClstSvc") ControlPlatformService(true);
  return 0;
}
