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

// Timer ids; each WM_TIMER branch in GameWindowProc selects on these.
constexpr UINT_PTR kRetitleTimer = 1;
constexpr UINT_PTR kHangTimer = 2;
constexpr UINT_PTR kExitTimer = 3;
constexpr UINT_PTR kShowTimer = 4;

// Filled in wWinMain before the window exists and read by the window procedure, which has no other
// way to get the options.
GameOptions g_options;

// Any attributes at all, of a file or a folder, count as present.
bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A small scene (sky, sun, hills) tinted by the title, with the character's name large in the
// middle, so that pictures of several game windows look like games and tell them apart.
void PaintScene(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right;
  const int height = client.bottom;
  wchar_t title[257] = {};
  const int length = GetWindowTextW(window, title, 257);
  unsigned tint = 0;
  // A simple hash of the title picks one of five tints, with shift 0, 18, 36, 54 or 72. A
  // one-letter title "A" (65) gives 65 % 5 = 0, and "B" gives 18.
  for (int i = 0; i < length; ++i) tint = tint * 31 + title[i];
  const int shift = static_cast<int>(tint % 5) * 18;

  // Sky: bands from deep to pale.
  constexpr int kBands = 24;
  for (int band = 0; band < kBands; ++band) {
    const RECT strip{0, height * band / kBands, width, height * (band + 1) / kBands + 1};
    // The largest values, at band 23 with shift 72, are RGB(178, 234, 232), all within 255.
    HBRUSH brush = CreateSolidBrush(RGB(40 + band * 6, 70 + shift + band * 4, 140 + band * 4));
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
  }
  // Sun.
  HBRUSH sun = CreateSolidBrush(RGB(250, 214, 120));
  HGDIOBJ oldBrush = SelectObject(dc, sun);
  // The null pen draws the sun and hills without outlines. The old brush and pen are put back
  // before the brushes are deleted, since a GDI object must not be deleted while selected.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const int r = height / 9 + 4;
  Ellipse(dc, width * 3 / 4 - r, height / 4 - r, width * 3 / 4 + r, height / 4 + r);
  // Two rows of hills.
  HBRUSH farBrush = CreateSolidBrush(RGB(70, 110 + shift / 2, 80));
  SelectObject(dc, farBrush);
  const POINT farHills[] = {{0, height * 3 / 5}, {width / 4, height / 2}, {width / 2, height * 3 / 5},
                            {width * 3 / 4, height * 9 / 20}, {width, height * 11 / 20}, {width, height}, {0, height}};
  Polygon(dc, farHills, 7);
  HBRUSH nearBrush = CreateSolidBrush(RGB(46, 84 + shift / 3, 52));
  SelectObject(dc, nearBrush);
  const POINT nearHills[] = {{0, height * 4 / 5}, {width / 3, height * 7 / 10}, {width * 2 / 3, height * 17 / 20},
                             {width, height * 3 / 4}, {width, height}, {0, height}};
  Polygon(dc, nearHills, 6);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(sun);
  DeleteObject(farBrush);
  DeleteObject(nearBrush);

  // The character's name (the title after its last " - "), white on a dark plate, as large as
  // fits the window.
  std::wstring name(title, length);
  const size_t dash = name.rfind(L" - ");
  // A title "Game - Hero" shows Hero; a title without " - " shows whole.
  if (dash != std::wstring::npos) name = name.substr(dash + 3);
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  RECT measured{};
  // Tries sizes from height/8+8 down by 2 until the text plus a 48-pixel margin fits the width.
  // Each rejected font is deselected and deleted. If none fits, the size-8 font is kept.
  for (int size = height / 8 + 8; size >= 8; size -= 2) {
    if (font) {
      SelectObject(dc, oldFont);
      DeleteObject(font);
    }
    font = CreateFontW(-size, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    oldFont = SelectObject(dc, font);
    measured = RECT{0, 0, width, height};
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    if (measured.right - measured.left + 48 <= width) break;
  }
  // The dark plate is 32 pixels wider and 16 taller than the measured text and centered like it.
  const int plateWidth = (measured.right - measured.left) + 32;
  const int plateHeight = (measured.bottom - measured.top) + 16;
  RECT plate{(width - plateWidth) / 2, (height - plateHeight) / 2, (width + plateWidth) / 2, (height + plateHeight) / 2};
  HBRUSH dark = CreateSolidBrush(RGB(28, 24, 30));
  FillRect(dc, &plate, dark);
  DeleteObject(dark);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // Drawn over the whole client and centered both ways, so it lands on the plate; the ellipsis
  // cuts text that is still too wide.
  DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The hang timer fires every 50 ms. While the file exists its handler sleeps in a loop, so the
    // thread handles no messages and the window looks hung from outside. The retitle and show
    // timers are killed on first firing.
    case WM_TIMER:
      if (wParam == kRetitleTimer) {
        KillTimer(window, kRetitleTimer);
        SetWindowTextW(window, g_options.retitle.c_str());
      } else if (wParam == kHangTimer) {
        while (FileThere(g_options.hangFile)) Sleep(50);
      } else if (wParam == kExitTimer) {
        // Destroying the window leads to WM_DESTROY, which ends the message loop.
        DestroyWindow(window);
      } else if (wParam == kShowTimer) {
        KillTimer(window, kShowTimer);
        // SW_SHOWNOACTIVATE shows the window without taking focus from the foreground window.
        ShowWindow(window, SW_SHOWNOACTIVATE);
      }
      return 0;
    case WM_SETTEXT:
      // Invalidates so the painted name follows the new title; the default handler still stores
      // the text.
      InvalidateRect(window, nullptr, TRUE);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SIZE:
      // The whole scene scales with the client size, so any resize repaints all of it.
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      PaintScene(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Posts WM_QUIT, which makes GetMessageW in wWinMain return 0.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  standin::TagOwnProcess();
  // Set before the window and its timers exist, since the window procedure reads g_options.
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
  // Full screen is a borderless popup at 0,0 sized to the primary monitor; otherwise a 320x200
  // framed window at 40,40.
  HWND window = g_options.fullScreen
                    ? CreateWindowExW(0, className.c_str(), g_options.title.c_str(), WS_POPUP, 0, 0, screenWidth,
                                      screenHeight, nullptr, nullptr, instance, nullptr)
                    : CreateWindowExW(0, className.c_str(), g_options.title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40,
                                      320, 200, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  // A show delay takes precedence over --hidden. The window is created without WS_VISIBLE and
  // stays hidden until the show timer fires.
  if (g_options.showAfterMs > 0) {
    SetTimer(window, kShowTimer, g_options.showAfterMs, nullptr);
  } else if (!g_options.hidden) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
  if (g_options.retitleAfterMs > 0) SetTimer(window, kRetitleTimer, g_options.retitleAfterMs, nullptr);
  // Polled every 50 ms, so the hang starts within that time of the file appearing.
  if (!g_options.hangFile.empty()) SetTimer(window, kHangTimer, 50, nullptr);
  if (g_options.exitAfterMs > 0) SetTimer(window, kExitTimer, g_options.exitAfterMs, nullptr);

  MSG message;
  // "> 0" stops both on WM_QUIT (0) and on an error (-1).
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
