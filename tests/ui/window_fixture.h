#pragma once
// Helpers of the toolkit's window tests: a configurable page, message pumping, reading back
// what a window shows, and saving it as a PNG picture.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/page.h"

namespace ui_testing {

// Registers the page class for this test program once.
void RegisterPageClassOnce();
// Dispatches every message waiting for this thread.
void Pump();

// A page whose layout a test gives; it records what reaches it.
class SamplePage : public ui::Page {
 public:
  int Layout(int width) override;
  void OnButton(int id) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnPaint(HDC dc) override;

  std::function<int(SamplePage&, int width)> layout;
  std::vector<int> activated;       // ids given to OnButton
  std::vector<WPARAM> keysSeen;     // WM_KEYDOWN keys that reached the page
  std::vector<int> layoutWidths;    // width of every Layout call
  std::function<void(WPARAM key)> onKey;
  int paints = 0;
};

// A page with the banner, the palette's texts and every button style: a row enabled, a row
// disabled, and a row with a hovered, a focused and a two-line button; 720 wide at 96 DPI.
inline constexpr int kSampleWidth = 720;
int SampleLayout(SamplePage& page, int width);

// A row of buttons at 96-DPI positions (scaled by the page's DPI), 40 high, 20 apart.
void AddButtonRow(ui::Page& page, const std::vector<bool>& enabled, int top = 20);
POINT Centre(const RECT& rect);

// The client area of a window as it is on the screen, 32-bit pixels.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> bgra;  // top row first
  COLORREF At(int x, int y) const;
};
Pixels Capture(HWND window);
bool WritePng(const std::wstring& path, const Pixels& pixels);
// <build>/screenshots as a Windows path, created if missing; VELMORA_SCREENSHOT_DIR (a Linux
// path) takes its place when set.
std::wstring ScreenshotFolder();
// The largest channel difference between two colours.
int ColourDistance(COLORREF a, COLORREF b);
// Whether any pixel inside the rectangle is within the given distance of the colour.
bool AnyPixelNear(const Pixels& pixels, const RECT& rect, COLORREF colour, int distance);
// Which button style an enabled button's fill is nearest to, among every style the toolkit
// draws, resting or hovered.
int NearestButtonStyle(COLORREF fill);

}  // namespace ui_testing

#include "ui/message_page.h"

namespace ui_testing {

// ShowMessage, with `act` run on the message page once it is up (from a timer that the
// nested message loop dispatches). Returns what ShowMessage returned.
int ShowMessageAndAct(HWND owner, const std::wstring& heading, const std::wstring& body,
                      const std::vector<std::wstring>& labels, bool warning,
                      std::function<void(ui::MessagePage&)> act);
// Presses and releases the left mouse button over a page's button.
void Click(const ui::Page& page, int index);

}  // namespace ui_testing
