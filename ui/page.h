#pragma once
// A page: one top-level window whose whole client area the toolkit paints from the page's
// lists of texts and buttons and its banner. A concrete page supplies Layout and OnButton.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/com.h"
#include "ui/progress_bar.h"

namespace ui {

inline constexpr wchar_t kPageClassName[] = L"VelmoraDodududiPage";

// One line or paragraph of text.
struct TextItem {
  std::wstring text;
  int points = 15;
  bool bold = false;
  COLORREF colour = RGB(36, 30, 24);
  RECT rect = {};
  UINT format = 0;  // extra DrawTextW flags; DT_WORDBREAK and DT_NOPREFIX are always added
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
};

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

  // Creates the hidden window; width and height are client sizes at 96 DPI.
  bool Create(const std::wstring& title, int width, int height, HWND owner, bool resizable, HICON icon);
  void Relayout();
  int ClientWidth() const;
  void SetClientHeight(int height);
  int HitTest(POINT point) const;
  void MoveFocus(int step);
  void Paint();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Shows the page modally over its owner; returns once the page's window is gone.
  void RunModal(HWND owner);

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

 private:
  void Invalidate();
  void SetCursorForHover();
  LRESULT HandleKeyDown(WPARAM key, LPARAM lParam);
  void HandleMouseMove(POINT point);
  void HandleButtonDown(POINT point);
  void HandleButtonUp(POINT point);
  void HandleMouseLeave();
  void HandleDpiChanged(int newDpi, const RECT& suggested);
  void DrawButton(HDC dc, int index, bool windowHasFocus) const;
  // The keyboard focus moves to button `index`, and screen readers are told.
  void FocusButton(int index);
  // A screen reader pressed the button with this id (see accessibility.h).
  void PressFromReader(int id);

  friend class PageAccessible;
  UniqueCom<IUnknown> accessible_;  // made on a reader's first request, dropped with the window
  bool modal_ = false;              // shown by RunModal: readers are told it is a dialog
};

}  // namespace ui
