#pragma once
// A page: one top-level window whose whole client area the toolkit paints from the page's
// lists of texts and buttons and its banner. A concrete page supplies Layout and OnButton.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/com.h"
#include "ui/page_fit.h"
#include "ui/progress_bar.h"
#include "ui/tooltips.h"

namespace ui {

inline constexpr wchar_t kPageClassName[] = L"VelmoraDodududiPage";

// One line or paragraph of text.
struct TextItem {
  std::wstring text;
  int points = 15;
  bool bold = false;
  COLORREF colour = RGB(36, 30, 24);
  RECT rect = {};
  UINT format = 0;  // extra DrawTextW flags; the paragraph format (fonts.h) is always added
};

// Fill and text colour of an enabled button.
enum ButtonStyle : int { Green = 0, Blue = 1, Plain = 2, Red = 3, Grey = 4 };

struct Button {
  int id = 0;
  std::wstring label;     // first (or only) line, bold
  std::wstring sublabel;  // optional second line, 13 pt regular
  int style = Plain;
  bool large = false;  // label at 22 pt instead of 15 pt
  bool enabled = true;
  RECT rect = {};
  // The part of the label that gives way when the label is too wide for the button (a name):
  // it is shortened with an ellipsis and the words around it stay whole. None: the label's
  // end gives way. The label itself stays whole, for readers and the tooltip.
  size_t shortenFrom = 0;
  size_t shortenCount = 0;
};

// The label as a button draws it on the DC: shortened where it is too wide (see Button).
std::wstring LabelAsDrawn(HDC dc, const Button& button, int dpi);

class Page {
 public:
  Page() = default;
  virtual ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Appends the texts and buttons for the given client width (both lists are empty on entry)
  // and may set the banner; returns the client height wanted, or 0 or less to keep it.
  virtual int Layout(int width) = 0;
  // A button was activated: released under the mouse that pressed it, or Enter or Space.
  virtual void OnButton(int id) = 0;
  virtual void OnTimer(UINT_PTR id);
  // WM_CLOSE or Escape: destroys the window.
  virtual void OnClose();
  // Sees every message first; setting *handled returns its result and skips the toolkit.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
  // The end of every paint, into the off-screen DC.
  virtual void OnPaint(HDC dc);

  // Creates the hidden window; width and height are client sizes at 96 DPI. The window opens
  // inside the work area of its monitor, narrower where the work area is narrower.
  bool Create(const std::wstring& title, int width, int height, HWND owner, bool resizable, HICON icon);
  void Relayout();
  int ClientWidth() const;
  void SetClientHeight(int height);
  int HitTest(POINT point) const;
  void MoveFocus(int step);
  // Tab and Shift+Tab: the next button or child field in the page's order (TabOrder), skipping
  // disabled buttons; a field that takes the focus is scrolled into view like a button.
  void MoveTabFocus(int step);
  void Paint();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Shows the page modally over its owner; returns once the page's window is gone.
  void RunModal(HWND owner);

  // Puts a child window (an edit field) at a place of the layout; the page moves it with the
  // scrolled content. Layout calls it for every child it shows.
  void PlaceChild(HWND child, const RECT& rect);
  // The tallest client area the work area of the window's monitor allows.
  int MaxClientHeight() const;
  // Scrolls the content taller than the window to an offset (kept within what it allows).
  void ScrollTo(int offset);
  const PageView& View() const { return view_; }

  HWND hwnd = nullptr;
  int dpi = 96;
  std::vector<TextItem> texts;
  std::vector<Button> buttons;
  RECT banner = {};
  int focus = -1;
  int hover = -1;
  int pressed = -1;
  int layoutWidth = 0;
  // Progress bars, drawn after the texts; filled by Layout like the texts (empty on entry).
  std::vector<ProgressBar> progressBars;
  // Layout y where the buttons that end the page begin ("Save", "Cancel", "OK"): when the
  // content is taller than the window, everything from there down stays at the bottom, in
  // view, while the rest scrolls. 0: no such buttons. Set by Layout (0 on entry).
  int footerTop = 0;

 private:
  void Invalidate();
  void SetCursorForHover();
  LRESULT HandleKeyDown(WPARAM key, LPARAM lParam);
  void HandleMouseMove(POINT point);
  void HandleButtonDown(POINT point);
  void HandleButtonUp(POINT point);
  void HandleMouseLeave();
  void HandleDpiChanged(int newDpi, const RECT& suggested);
  bool HandleWheel(int delta);
  bool HandleScrollKey(WPARAM key);
  bool HandleTrackPress(POINT point);
  // Moves every item and child window from its layout place to where the scroll shows it.
  void PlaceItems();
  // Scrolls the least that shows the layout rectangle whole, with room for a focus ring.
  void ScrollIntoView(const RECT& layout);
  void ShowChildInView(HWND child);
  void DrawScrollHint(HDC dc, int width) const;
  void UpdateTooltips();
  void DrawButton(HDC dc, int index, bool windowHasFocus) const;
  // The keyboard focus moves to button `index`, and screen readers are told.
  void FocusButton(int index);
  // A screen reader pressed the button with this id (see accessibility.h).
  void PressFromReader(int id);

  friend class PageAccessible;
  UniqueCom<IUnknown> accessible_;  // made on a reader's first request, dropped with the window
  bool modal_ = false;              // shown by RunModal: readers are told it is a dialog

  // Where the last layout put things, before the scroll moved them.
  struct LayoutPlaces {
    std::vector<RECT> buttons;
    std::vector<RECT> texts;
    std::vector<RECT> bars;
    RECT banner = {};
    std::vector<std::pair<HWND, RECT>> children;
  } laidOut_;
  PageView view_;
  HWND tooltip_ = nullptr;  // made for the first shortened label; destroyed with the window
  int tooltipTools_ = 0;
  std::vector<LabelTip> labelTips_;  // what the tooltip shows now
};

}  // namespace ui
