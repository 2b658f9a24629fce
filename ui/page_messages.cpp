#include <windowsx.h>

#include "ui/page.h"

namespace ui {

namespace {

POINT MousePoint(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

LRESULT Page::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  const LRESULT result = OnMessage(message, wParam, lParam, &handled);
  if (handled) return result;

  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && ClientWidth() != layoutWidth) Relayout();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();  // the focus ring follows the window's focus
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // Paint covers every pixel
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      SetCursorForHover();
      return 1;
    case WM_KEYDOWN:
      return HandleKeyDown(wParam, lParam);
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_MOUSEMOVE:
      HandleMouseMove(MousePoint(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      HandleButtonDown(MousePoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      HandleButtonUp(MousePoint(lParam));
      return 0;
    case WM_MOUSELEAVE:
      HandleMouseLeave();
      return 0;
    case WM_DPICHANGED:
      HandleDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Page::SetCursorForHover() { SetCursor(LoadCursorW(nullptr, hover >= 0 ? IDC_HAND : IDC_ARROW)); }

LRESULT Page::HandleKeyDown(WPARAM key, LPARAM lParam) {
  switch (key) {
    case VK_TAB:
      MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : +1);
      return 0;
    case VK_LEFT:
    case VK_UP:
      MoveFocus(-1);
      return 0;
    case VK_RIGHT:
    case VK_DOWN:
      MoveFocus(+1);
      return 0;
    case VK_RETURN:
    case VK_SPACE:
      if (focus >= 0 && focus < static_cast<int>(buttons.size()) && buttons[focus].enabled) {
        OnButton(buttons[focus].id);
        return 0;
      }
      break;
    case VK_ESCAPE:
      OnClose();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, WM_KEYDOWN, key, lParam);
}

void Page::HandleMouseMove(POINT point) {
  int n = HitTest(point);
  if (n >= 0 && !buttons[n].enabled) n = -1;
  if (n != hover) {
    hover = n;
    Invalidate();
    // Ask for WM_MOUSELEAVE so that hover and pressed are cleared when the mouse goes.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
  }
  SetCursorForHover();
}

void Page::HandleButtonDown(POINT point) {
  const int n = HitTest(point);
  if (n < 0 || !buttons[n].enabled) return;
  pressed = n;
  SetCapture(hwnd);
  Invalidate();
}

void Page::HandleButtonUp(POINT point) {
  if (GetCapture() == hwnd) ReleaseCapture();
  const int n = HitTest(point);
  const int wasPressed = pressed;
  pressed = -1;
  Invalidate();
  if (n != -1 && n == wasPressed && buttons[n].enabled) {
    focus = n;
    OnButton(buttons[n].id);
  }
}

void Page::HandleMouseLeave() {
  hover = -1;
  pressed = -1;
  Invalidate();
}

void Page::HandleDpiChanged(int newDpi, const RECT& suggested) {
  dpi = newDpi;
  SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Relayout();
}

}  // namespace ui
