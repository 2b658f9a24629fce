// Stand-in of the game: one top-level window whose class ends with "WindowsClass", a title of
// its own that it may change later, and a switch that makes it stop answering messages.
//
//   VelmoraChronicles.exe [--title=TEXT] [--retitle-after=MS] [--retitle=TEXT]
//                         [--hang-file=PATH] [--exit-after=MS] [--hidden]
//                         [--show-after=MS] [--full-screen]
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
constexpr UINT_PTR kShowTimer = 4;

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
      } else if (wParam == kShowTimer) {
        KillTimer(window, kShowTimer);
        ShowWindow(window, SW_SHOWNOACTIVATE);
      }
      return 0;
    case WM_SETTEXT:
      InvalidateRect(window, nullptr, TRUE);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SIZE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      // The title in the middle, so that pictures of several game windows tell them apart.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      wchar_t title[257] = {};
      const int length = GetWindowTextW(window, title, 257);
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, title, length, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      EndPaint(window, &paint);
      return 0;
    }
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

  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  HWND window = g_options.fullScreen
                    ? CreateWindowExW(0, className.c_str(), g_options.title.c_str(), WS_POPUP, 0, 0, screenWidth,
                                      screenHeight, nullptr, nullptr, instance, nullptr)
                    : CreateWindowExW(0, className.c_str(), g_options.title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40,
                                      320, 200, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  if (g_options.showAfterMs > 0) {
    SetTimer(window, kShowTimer, g_options.showAfterMs, nullptr);
  } else if (!g_options.hidden) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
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
