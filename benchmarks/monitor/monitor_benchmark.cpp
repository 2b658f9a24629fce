// Measures one MonitorPass with six characters, all of them playing, among about 300
// processes and 150 top-level windows, against the floor of one process snapshot walk plus one
// top-level window enumeration that reads class names; prints both, their ratio, the load of
// one pass a second against its aim, and the process's private memory, handle count and
// GDI/USER objects after 10 and after all passes.

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "launcher/launcher_page.h"
#include "shared/handles.h"
#include "shared/process.h"
#include "tests/launcher/stand_in_world.h"
#include "ui/app.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using launcher_testing::StandInWorld;

size_t CountProcesses() {
  UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  size_t count = 0;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) ++count;
  return count;
}

BOOL CALLBACK ReadClassName(HWND window, LPARAM context) {
  wchar_t name[161];
  *reinterpret_cast<size_t*>(context) += static_cast<size_t>(GetClassNameW(window, name, 161));
  return TRUE;
}

// The floor: one walk of the process list and one of the top-level windows with class names.
size_t Floor() {
  size_t work = CountProcesses();
  EnumWindows(ReadClassName, reinterpret_cast<LPARAM>(&work));
  return work;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Processor time (user and kernel) this process has used so far. Under Wine the work of the
// wineserver on the process's behalf is not in it.
double ProcessorMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

struct Usage {
  SIZE_T privateBytes;
  DWORD handles;
  DWORD gdi;
  DWORD user;
};

Usage MeasureUsage() {
  // Wine fills only the basic record; its page-file usage is the process's private commit.
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  return {memory.PagefileUsage, handles, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
          GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
}

// Wine answers some of these counts with 0; a 0 is printed as "n/a" rather than as a count.
std::string Count(unsigned long value) { return value ? std::to_string(value) : std::string("n/a"); }

void PrintUsage(const char* when, const Usage& u) {
  std::printf("%-22s private %8zu KiB  handles %5s  GDI %4s  USER %4s\n", when, u.privateBytes / 1024,
              Count(u.handles).c_str(), Count(u.gdi).c_str(), Count(u.user).c_str());
}

std::wstring IdlerPath() {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path = own;
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"monitor_benchmark_idler.exe";
}

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const size_t wantedProcesses = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 300;
  const size_t wantedWindows = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 150;
  const int passes = argc > 3 ? static_cast<int>(std::wcstoul(argv[3], nullptr, 10)) : 3600;

  StandInWorld world;
  world.SetUp();
  ui::RegisterPageClass(GetModuleHandleW(nullptr));

  // Six playing characters, the most there can be: 1 outside the boxes, 2 to 6 in theirs.
  for (const wchar_t* box : {L"", L"VelmoraAccount2", L"VelmoraAccount3", L"VelmoraAccount4", L"VelmoraAccount5",
                             L"VelmoraAccount6"}) {
    launcher_testing::StartGame(box);
  }
  const std::wstring idler = IdlerPath();
  std::vector<DWORD> idlers;
  while (CountProcesses() < wantedProcesses) {
    std::wstring commandLine = L"\"" + idler + L"\" " + std::to_wstring(GetCurrentProcessId());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
      break;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    idlers.push_back(info.dwProcessId);
  }

  WNDCLASSW plain{};
  plain.lpfnWndProc = PlainWindowProc;
  plain.hInstance = GetModuleHandleW(nullptr);
  plain.lpszClassName = L"BenchmarkWindow";
  RegisterClassW(&plain);
  std::vector<HWND> windows;
  size_t present = 0;
  EnumWindows([](HWND, LPARAM c) -> BOOL { ++*reinterpret_cast<size_t*>(c); return TRUE; },
              reinterpret_cast<LPARAM>(&present));
  for (size_t i = present; i < wantedWindows; ++i) {
    windows.push_back(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"BenchmarkWindow", L"filler", WS_POPUP | WS_VISIBLE,
                                      static_cast<int>(i % 30) * 4, 900, 2, 2, nullptr, nullptr, plain.hInstance, nullptr));
  }
  size_t windowCount = 0;
  EnumWindows([](HWND, LPARAM c) -> BOOL { ++*reinterpret_cast<size_t*>(c); return TRUE; },
              reinterpret_cast<LPARAM>(&windowCount));

  Launcher launcher;
  launcher.settings.characterCount = 6;
  for (int n = 1; n <= 6; ++n) launcher.settings.names[n] = L"Character " + std::to_wstring(n);
  launcher.MonitorPass(true);
  int playing = 0;
  for (int n = 1; n <= 6; ++n) playing += launcher.characters[n].gameProcessId != 0;

  // The process list is read again at least every tenth pass: the rounds take in several.
  constexpr int kRounds = 50;
  LARGE_INTEGER a, b, c, p0, p1;
  size_t sink = 0;
  QueryPerformanceCounter(&p0);
  for (int i = 0; i < kRounds; ++i) sink += CountProcesses();
  QueryPerformanceCounter(&p1);
  QueryPerformanceCounter(&a);
  for (int i = 0; i < kRounds; ++i) sink += Floor();
  QueryPerformanceCounter(&b);
  const double cpu0 = ProcessorMs();
  for (int i = 0; i < kRounds; ++i) launcher.MonitorPass(false);
  QueryPerformanceCounter(&c);
  const double passCpuMs = (ProcessorMs() - cpu0) / kRounds;
  const double floorMs = Seconds(a, b) * 1000 / kRounds;
  const double passMs = Seconds(b, c) * 1000 / kRounds;

  std::printf("processes %zu, top-level windows %zu, playing characters %d (of 6)\n", CountProcesses(), windowCount,
              playing);
  std::printf("floor (one process walk + one window walk with class names): %.3f ms\n", floorMs);
  std::printf("  of which the process walk:                             %.3f ms\n", Seconds(p0, p1) * 1000 / kRounds);
  std::printf("one MonitorPass:                                         %.3f ms\n", passMs);
  std::printf("ratio pass / floor: %.2f (aim: at most 5)\n", passMs / floorMs);
  const double load = passMs / 10.0;  // ms per 1000 ms, in per cent
  std::printf("monitor load at one pass a second: %.3f%% of one core (aim: at most 1%%: %s)\n", load,
              load <= 1.0 ? "met" : "MISSED");
  std::printf("  processor time of one pass, this process alone: %.3f ms\n", passCpuMs);

  // With the game in front at full speed: each pass also looks at the foreground window, and
  // the games behind it are lowered once, in the first of these passes.
  launcher.settings.frontGameFullSpeed = true;
  LARGE_INTEGER f0, f1, f2;
  QueryPerformanceCounter(&f0);
  for (int i = 0; i < kRounds; ++i) sink += Floor();
  QueryPerformanceCounter(&f1);
  for (int i = 0; i < kRounds; ++i) launcher.MonitorPass(false);
  QueryPerformanceCounter(&f2);
  const double fullSpeedFloorMs = Seconds(f0, f1) * 1000 / kRounds;
  const double fullSpeedPassMs = Seconds(f1, f2) * 1000 / kRounds;
  int lowered = 0;
  for (int n = 1; n <= 6; ++n) lowered += launcher.loweredGames.IsLowered(n);
  std::printf("one MonitorPass, game in front at full speed (%d games lowered): %.3f ms\n", lowered, fullSpeedPassMs);
  std::printf("ratio pass / floor with the switch on: %.2f (aim: at most 5)\n", fullSpeedPassMs / fullSpeedFloorMs);
  launcher.settings.frontGameFullSpeed = false;
  launcher.MonitorPass(false);  // the games get their speed back before the memory rounds

  for (int i = 0; i < 10; ++i) launcher.MonitorPass(false);
  const Usage early = MeasureUsage();
  for (int i = 10; i < passes; ++i) launcher.MonitorPass(false);
  const Usage late = MeasureUsage();
  PrintUsage("after 10 passes:", early);
  PrintUsage(("after " + std::to_string(passes) + " passes:").c_str(), late);
  std::printf("growth: private %+lld KiB, handles %+ld, GDI %+ld, USER %+ld (aim: none)\n",
              (static_cast<long long>(late.privateBytes) - static_cast<long long>(early.privateBytes)) / 1024,
              static_cast<long>(late.handles) - static_cast<long>(early.handles),
              static_cast<long>(late.gdi) - static_cast<long>(early.gdi),
              static_cast<long>(late.user) - static_cast<long>(early.user));

  for (HWND window : windows) DestroyWindow(window);
  for (DWORD id : idlers) launcher_testing::EndProcess(id);
  world.TearDown();
  return sink == 0 ? 1 : 0;
}
