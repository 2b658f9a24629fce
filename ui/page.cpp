#include "ui/page.h"

#include "ui/accessibility.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/layout.h"
#include "ui/page_fit.h"
#include "ui/tooltips.h"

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

  MONITORINFO info = {sizeof info};
  GetMonitorInfoW(monitor, &info);
  RECT area = info.rcWork;
  if (owner) GetWindowRect(owner, &area);
  const POINT at = CentredOn(area, w, h);
  // An owner near a screen's edge, or a page wider than a small screen, would put the window
  // partly off the screen: it opens inside the work area of its monitor instead, narrower if
  // need be (the layout follows the width).
  const RECT place = FitInto({at.x, at.y, at.x + w, at.y + h}, info.rcWork);

  HWND window = CreateWindowExW(0, kPageClassName, title.c_str(), style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, owner, nullptr, AppInstance(),
                                nullptr);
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
  footerTop = 0;
  laidOut_.children.clear();
  layoutWidth = ClientWidth();
  const int height = Layout(layoutWidth);
  const int focusBefore = focus;
  focus = RepairFocus(buttons, focus);
  if (focus != focusBefore) NotifyFocusedButton(hwnd, focus);

  // Content taller than the work area allows keeps its design and scrolls; the scroll stays
  // where it was as far as the new content allows.
  RECT client = {};
  GetClientRect(hwnd, &client);
  view_ = ViewFor(height > 0 ? height : client.bottom, footerTop, MaxClientHeight(), view_.scroll);
  if (height > 0) SetClientHeight(view_.clientHeight);
  laidOut_.buttons.clear();
  laidOut_.texts.clear();
  laidOut_.bars.clear();
  for (const Button& b : buttons) laidOut_.buttons.push_back(b.rect);
  for (const TextItem& t : texts) laidOut_.texts.push_back(t.rect);
  for (const ProgressBar& bar : progressBars) laidOut_.bars.push_back(bar.rect);
  laidOut_.banner = banner;
  PlaceItems();
  if (readerAsked) NotifyLayoutChanges(hwnd, buttonsBefore, textsBefore, buttons, texts, barsBefore, progressBars);
  Invalidate();
}

void Page::PlaceChild(HWND child, const RECT& rect) {
  laidOut_.children.emplace_back(child, rect);
}

int Page::MaxClientHeight() const {
  RECT client = {}, window = {};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &window);
  MONITORINFO info = {sizeof info};
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  const int frame = (window.bottom - window.top) - (client.bottom - client.top);
  return (info.rcWork.bottom - info.rcWork.top) - frame;
}

void Page::ScrollTo(int offset) {
  const PageView scrolled = ScrolledTo(view_, offset);
  if (scrolled.scroll == view_.scroll) return;
  view_ = scrolled;
  PlaceItems();
  // The content moved under a resting mouse: what it hovers is found again.
  POINT mouse = {};
  if (GetCursorPos(&mouse) && ScreenToClient(hwnd, &mouse)) {
    RECT client = {};
    GetClientRect(hwnd, &client);
    if (PtInRect(&client, mouse)) HandleMouseMove(mouse);
  }
  Invalidate();
}

void Page::PlaceItems() {
  for (size_t i = 0; i < buttons.size() && i < laidOut_.buttons.size(); ++i) {
    buttons[i].rect = OnScreen(laidOut_.buttons[i], view_);
  }
  for (size_t i = 0; i < texts.size() && i < laidOut_.texts.size(); ++i) texts[i].rect = OnScreen(laidOut_.texts[i], view_);
  for (size_t i = 0; i < progressBars.size() && i < laidOut_.bars.size(); ++i) {
    progressBars[i].rect = OnScreen(laidOut_.bars[i], view_);
  }
  if (laidOut_.banner.right > laidOut_.banner.left) banner = OnScreen(laidOut_.banner, view_);
  for (const auto& [child, rect] : laidOut_.children) {
    const RECT at = OnScreen(rect, view_);
    // A child is a window of its own, drawn over the page: one that the scroll moved into the
    // footer's band, even in part, is hidden until it scrolls back. (A window region would cut
    // it at the footer's edge, but Wine draws a child whole whatever its region.)
    const bool underFooter = rect.top < view_.footerTop && at.bottom > view_.bodyBottom;
    SetWindowPos(child, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (underFooter ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
  }
  UpdateTooltips();
}

void Page::ScrollIntoView(const RECT& layout) {
  if (view_.maxScroll <= 0) return;
  const int ring = Scale(8, dpi);
  ScrollTo(ScrollToShow(view_, layout.top - ring, layout.bottom + ring));
}

void Page::ShowChildInView(HWND child) {
  for (const auto& [placed, rect] : laidOut_.children) {
    if (placed == child) ScrollIntoView(rect);
  }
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
    if (!PtInRect(&buttons[i].rect, point)) continue;
    // A scrolled button is hidden where it passes under the footer, and a footer button
    // covers what scrolls under it.
    if (view_.maxScroll > 0 && i < laidOut_.buttons.size()) {
      const bool inFooter = laidOut_.buttons[i].top >= view_.footerTop;
      if (inFooter != (point.y >= view_.bodyBottom)) continue;
    }
    return static_cast<int>(i);
  }
  return -1;
}

void Page::MoveFocus(int step) {
  if (buttons.empty()) return;
  const int next = NextFocus(buttons, focus, step);
  if (next == focus) return;
  FocusButton(next);
}

void Page::MoveTabFocus(int step) {
  // A page without fields keeps to its buttons.
  if (laidOut_.children.empty()) {
    MoveFocus(step);
    return;
  }
  std::vector<RECT> fields;
  for (const auto& placed : laidOut_.children) fields.push_back(placed.second);
  const std::vector<int> order = TabOrder(laidOut_.buttons, fields);
  const int n = static_cast<int>(order.size());
  // Where the keyboard is now: a field of the page, else the page's focused button.
  const HWND focused = GetFocus();
  int at = -1;
  for (int i = 0; i < n; ++i) {
    const bool here = order[i] < 0 ? laidOut_.children[-1 - order[i]].first == focused
                                   : order[i] == focus && focused == hwnd;
    if (here) at = i;
  }
  if (at < 0 && focus >= 0) {
    for (int i = 0; i < n; ++i) {
      if (order[i] == focus) at = i;
    }
  }
  for (int tries = 0; tries < n; ++tries) {
    at = ((at + step) % n + n) % n;
    if (order[at] < 0) {
      // The field's EN_SETFOCUS scrolls it into view (and shows it, if it was under the footer).
      SetFocus(laidOut_.children[-1 - order[at]].first);
      return;
    }
    if (order[at] < static_cast<int>(buttons.size()) && buttons[order[at]].enabled) {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      FocusButton(order[at]);
      return;
    }
  }
}

void Page::FocusButton(int index) {
  focus = index;
  if (index >= 0 && index < static_cast<int>(laidOut_.buttons.size())) ScrollIntoView(laidOut_.buttons[index]);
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
    const bool fromChild = message.hwnd && GetAncestor(message.hwnd, GA_PARENT) == hwnd;
    // Tab in a field goes on to the page's next button or field (a field alone keeps it).
    const bool tab = message.message == WM_KEYDOWN && message.wParam == VK_TAB;
    if ((enterOrEscape || tab) && fromChild) {
      SendMessageW(hwnd, WM_KEYDOWN, message.wParam, message.lParam);
      continue;
    }
    // The wheel goes to the window with the keyboard focus, and a one-line field has nothing
    // to scroll; Wine's edit control keeps the wheel all the same instead of handing it to its
    // parent. So the page scrolls while a field has the focus.
    if (message.message == WM_MOUSEWHEEL && fromChild) {
      SendMessageW(hwnd, WM_MOUSEWHEEL, message.wParam, message.lParam);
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
