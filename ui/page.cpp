#include "ui/page.h"

#include "ui/accessibility.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/layout.h"

namespace ui {

Page::~Page() {
  DisconnectAccessible(accessible_);
  // A modal loop ended by WM_QUIT leaves the window up while its page goes: the window is
  // detached first, so that its last messages never reach the destroyed page, then destroyed.
  if (hwnd && IsWindow(hwnd) && GetWindowLongPtrW(hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
}

void Page::OnTimer(UINT_PTR) {}

void Page::OnClose() { DestroyWindow(hwnd); }

LRESULT Page::OnMessage(UINT, WPARAM, LPARAM, bool* handled) {
  *handled = false;
  return 0;
}

void Page::OnPaint(HDC) {}

bool Page::Create(const std::wstring& title, int width, int height, HWND owner, bool resizable, HICON icon) {
  HMONITOR monitor = MonitorFromWindow(owner ? owner : GetForegroundWindow(), MONITOR_DEFAULTTOPRIMARY);
  dpi = MonitorDpi(monitor);

  const DWORD style = resizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  RECT frame = {0, 0, Scale(width, dpi), Scale(height, dpi)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;

  RECT area = {};
  if (owner) {
    GetWindowRect(owner, &area);
  } else {
    MONITORINFO info = {sizeof info};
    GetMonitorInfoW(monitor, &info);
    area = info.rcWork;
  }
  const POINT at = CentredOn(area, w, h);

  HWND window = CreateWindowExW(0, kPageClassName, title.c_str(), style, at.x, at.y, w, h, owner, nullptr,
                                AppInstance(), nullptr);
  if (!window) return false;
  hwnd = window;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageWindowProc));
  if (icon) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  Relayout();
  return true;
}

void Page::Relayout() {
  if (!hwnd) return;
  // Once a reader has asked for the page, it hears what the new layout changes.
  const bool readerAsked = accessible_.Valid();
  std::vector<Button> buttonsBefore;
  std::vector<TextItem> textsBefore;
  std::vector<ProgressBar> barsBefore;
  if (readerAsked) {
    buttonsBefore = std::move(buttons);
    textsBefore = std::move(texts);
    barsBefore = std::move(progressBars);
  }
  texts.clear();
  buttons.clear();
  progressBars.clear();
  banner = {};
  layoutWidth = ClientWidth();
  const int height = Layout(layoutWidth);
  const int focusBefore = focus;
  focus = RepairFocus(buttons, focus);
  if (focus != focusBefore) NotifyFocusedButton(hwnd, focus);
  if (height > 0) SetClientHeight(height);
  if (readerAsked) NotifyLayoutChanges(hwnd, buttonsBefore, textsBefore, buttons, texts, barsBefore, progressBars);
  Invalidate();
}

int Page::ClientWidth() const {
  RECT client = {};
  GetClientRect(hwnd, &client);
  return client.right - client.left;
}

void Page::SetClientHeight(int height) {
  RECT client = {}, window = {};
  GetClientRect(hwnd, &client);
  if (client.bottom - client.top == height) return;
  GetWindowRect(hwnd, &window);
  const int newHeight = height + (window.bottom - window.top) - (client.bottom - client.top);
  MONITORINFO info = {sizeof info};
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  const int top = KeptTop(window.top, newHeight, info.rcWork);
  SetWindowPos(hwnd, nullptr, window.left, top, window.right - window.left, newHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

int Page::HitTest(POINT point) const {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (PtInRect(&buttons[i].rect, point)) return static_cast<int>(i);
  }
  return -1;
}

void Page::MoveFocus(int step) {
  if (buttons.empty()) return;
  const int next = NextFocus(buttons, focus, step);
  if (next == focus) return;
  FocusButton(next);
}

void Page::FocusButton(int index) {
  focus = index;
  Invalidate();
  NotifyFocusedButton(hwnd, index);
}

void Page::PressFromReader(int id) {
  // The page may have been disabled under a modal page since the press was posted.
  if (!IsWindowEnabled(hwnd)) return;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].id != id || !buttons[i].enabled) continue;
    // What a click on it does: the focus goes to it, then the page acts.
    if (focus != static_cast<int>(i)) FocusButton(static_cast<int>(i));
    OnButton(id);
    return;
  }
}

void Page::RunModal(HWND owner) {
  modal_ = true;
  // An owner that another modal page has disabled stays disabled when this one closes: it is
  // that page's to enable again, and enabling it early would let it take input behind it.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);

  bool quit = false;
  WPARAM exitCode = 0;
  MSG message = {};
  while (IsWindow(hwnd)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      exitCode = message.wParam;
      break;
    }
    if (got < 0) break;
    // Enter and Escape typed into a child field (an edit control swallows them) reach the
    // page instead, so that the page's default button and Escape work from the field.
    const bool enterOrEscape =
        message.message == WM_KEYDOWN && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE);
    if (enterOrEscape && message.hwnd && GetAncestor(message.hwnd, GA_PARENT) == hwnd) {
      SendMessageW(hwnd, WM_KEYDOWN, message.wParam, message.lParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The quit belongs to the enclosing loop as well.
  if (quit) PostQuitMessage(static_cast<int>(exitCode));
  if (ownerWasEnabled) {
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
}

void Page::Invalidate() {
  if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace ui
