#include "ui/dpi.h"

#include <shellscalingapi.h>

namespace ui {

int Scale(int value, int dpi) { return MulDiv(value, dpi, 96); }

namespace {

using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

// shcore.dll exists from Windows 8.1 on, so it is looked up at run time. It is loaded from
// the system folder only: a setup program is often started from a downloads folder, where a
// planted shcore.dll would otherwise be loaded in its place. Kept loaded until exit.
GetDpiForMonitorFunction LoadGetDpiForMonitor() {
  HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!shcore) return nullptr;
  return reinterpret_cast<GetDpiForMonitorFunction>(GetProcAddress(shcore, "GetDpiForMonitor"));
}

}  // namespace

int MonitorDpi(HMONITOR monitor) {
  static const GetDpiForMonitorFunction getDpiForMonitor = LoadGetDpiForMonitor();
  UINT x = 0, y = 0;
  if (!getDpiForMonitor || !monitor || FAILED(getDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) {
    return 96;
  }
  return static_cast<int>(x);
}

}  // namespace ui
