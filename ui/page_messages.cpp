#include <windowsx.h>

#include <algorithm>

#include "ui/accessibility.h"
#include "ui/dpi.h"
#include "ui/page.h"
#include "ui/page_fit.h"

namespace ui {

namespace {

POINT MousePoint(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// How far one notch of the mouse wheel scrolls, at 96 DPI: about three lines of text.
constexpr int kWheelStep = 60;
// What a page turn keeps of the part shown before, at 96 DPI, so that the reader's place shows.
constexpr int kPageOverlap = 40;

}  // namespace

LRESULT Page::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Readers may hold the page's accessible object after the window is gone; it must no longer
  // reach the page then, whatever the page does with the message.
  if (message == WM_NCDESTROY) DisconnectAccessible(accessible_);
  bool handled = false;
  const LRESULT result = OnMessage(message, wParam, lParam, &handled);
  if (handled) return result;
  if (message == ReaderPressMessage() && message != 0) {  // 0: the message could not be registered
    PressFromReader(static_cast<int>(wParam));
    return 0;
  }

  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && ClientWidth() != layoutWidth) Relayout();
      return 0;
    case WM_SETFOCUS: {
      Invalidate();  // the focus ring follows the window's focus
      const LRESULT focused = DefWindowProcW(hwnd, message, wParam, lParam);
      // The system announces the window; readers learn which button inside it has the focus.
      if (focus >= 0 && focus < static_cast<int>(buttons.size())) NotifyFocusedButton(hwnd, focus);
      return focused;
    }
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_GETOBJECT:
      return AnswerGetObject(*this, accessible_, wParam, lParam);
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
    case WM_MOUSEWHEEL:
      // A child field hands the wheel on to its parent, so it scrolls the page from there too.
      if (HandleWheel(GET_WHEEL_DELTA_WPARAM(wParam))) return 0;
      break;
    case WM_COMMAND:
      // A field that takes the focus, by a click or from the keyboard, is scrolled into view.
      if (HIWORD(wParam) == EN_SETFOCUS && lParam) ShowChildInView(reinterpret_cast<HWND>(lParam));
      break;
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
      MoveTabFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : +1);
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
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      if (HandleScrollKey(key)) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, WM_KEYDOWN, key, lParam);
}

bool Page::HandleWheel(int delta) {
  if (view_.maxScroll <= 0) return false;
  ScrollTo(view_.scroll - MulDiv(delta, Scale(kWheelStep, dpi), WHEEL_DELTA));
  return true;
}

bool Page::HandleScrollKey(WPARAM key) {
  if (view_.maxScroll <= 0) return false;
  const int turn = std::max(view_.bodyBottom - Scale(kPageOverlap, dpi), Scale(kWheelStep, dpi));
  switch (key) {
    case VK_PRIOR: ScrollTo(view_.scroll - turn); break;
    case VK_NEXT: ScrollTo(view_.scroll + turn); break;
    case VK_HOME: ScrollTo(0); break;
    default: ScrollTo(view_.maxScroll); break;
  }
  return true;
}

// A press on the scroll bar's track turns a page towards it, as a system scroll bar does.
bool Page::HandleTrackPress(POINT point) {
  if (view_.maxScroll <= 0) return false;
  const ScrollHint hint = ScrollHintFor(view_, ClientWidth(), dpi);
  // The track is thin: a press a little beside it still counts.
  RECT reach = hint.track;
  InflateRect(&reach, Scale(4, dpi), 0);
  if (!PtInRect(&reach, point)) return false;
  if (point.y < hint.thumb.top) HandleScrollKey(VK_PRIOR);
  if (point.y >= hint.thumb.bottom) HandleScrollKey(VK_NEXT);
  return true;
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
  if (HandleTrackPress(point)) return;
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
    if (focus != n) FocusButton(n);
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
