// Stand-in of the game: one top-level window whose class ends with "WindowsClass", a title of
// its own that it may change later, and a switch that makes it stop answering messages.
//
//   VelmoraChronicles.exe [--title=TEXT] [--retitle-after=MS] [--retitle=TEXT]
//                         [--hang-file=PATH] [--exit-after=MS] [--hidden]
//
// While the file named by --hang-file exists, the window thread sleeps instead of handling
// messages, as a hung game does; it answers again once the file is gone.

#include <windows.h>

#include <string>

#include "standins/common/box_tag.h"
#include "standins/game/game_options.h"

namespace {

constexpr UINT_PTR kRetitleTimer = 1;
constexpr UINT_PTR kHangTimer = 2;
constexpr UINT_PTR kExitTimer = 3;

GameOptions g_options;

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kRetitleTimer) {
        KillTimer(window, kRetitleTimer);
        SetWindowTextW(window, g_options.retitle.c_str());
      } else if (wParam == kHangTimer) {
        while (FileThere(g_options.hangFile)) Sleep(50);
      } else if (wParam == kExitTimer) {
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  standin::TagOwnProcess();
  g_options = ParseGameOptions(commandLine ? commandLine : L"");
  const std::wstring className = GameWindowClassName();

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = GameWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className.c_str();
  if (!RegisterClassExW(&windowClass)) return 1;

  HWND window = CreateWindowExW(0, className.c_str(), g_options.title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 320,
                                200, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  if (!g_options.hidden) ShowWindow(window, SW_SHOWNOACTIVATE);
  if (g_options.retitleAfterMs > 0) SetTimer(window, kRetitleTimer, g_options.retitleAfterMs, nullptr);
  if (!g_options.hangFile.empty()) SetTimer(window, kHangTimer, 50, nullptr);
  if (g_options.exitAfterMs > 0) SetTimer(window, kExitTimer, g_options.exitAfterMs, nullptr);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
