/*
 * Registers the one window class that all pages share and routes each page window's messages to
 * its Page object, found through the window's user data. RegisterPageClass must run first, because
 * it stores the instance that AppInstance and LoadAppIcon read.
 */
#include "ui/app.h"

#include "ui/page.h"

namespace ui {

namespace {
HINSTANCE appInstance = nullptr;
}  // namespace

ATOM RegisterPageClass(HINSTANCE instance) {
  appInstance = instance;
  WNDCLASSEXW windowClass = {sizeof windowClass};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  // Pages install PageWindowProc once their user data holds the page; until then (during
  // CreateWindowExW) the default procedure answers.
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadAppIcon(false);
  windowClass.hIconSm = LoadAppIcon(true);
  windowClass.lpszClassName = kPageClassName;
  return RegisterClassExW(&windowClass);
}

HINSTANCE AppInstance() { return appInstance; }

HICON LoadAppIcon(bool small) {
  const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  return static_cast<HICON>(LoadImageW(appInstance, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_SHARED));
}

LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until the page has stored itself, so messages that arrive before then get default
  // handling.
  auto* page = reinterpret_cast<Page*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!page) return DefWindowProcW(window, message, wParam, lParam);
  return page->HandleMessage(message, wParam, lParam);
}

int RunMessageLoop() {
  MSG message = {};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The loop ends when GetMessageW returns 0 on WM_QUIT, whose wParam carries the code given to
  // PostQuitMessage.
  return static_cast<int>(message.wParam);
}

}  // namespace ui
