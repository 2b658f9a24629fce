// Pictures of the pages as they are drawn on the display, saved as PNG files into the build's
// screenshots folder and checked at sampled points against the palette.
#include <gtest/gtest.h>

#include "tests/ui/window_fixture.h"
#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/palette.h"

namespace {

using ui_testing::Centre;
using ui_testing::Pixels;
using ui_testing::SamplePage;
using ui_testing::SampleLayout;
using ui_testing::kSampleWidth;

COLORREF FillColour(int style) { return ui::ButtonPaintColours(style, true, false, false).fill; }

class ScreenshotTest : public testing::Test {
 protected:
  void SetUp() override { ui_testing::RegisterPageClassOnce(); }

  static void Save(const Pixels& shot, const wchar_t* name) {
    const std::wstring path = ui_testing::ScreenshotFolder() + L"\\" + name;
    EXPECT_TRUE(ui_testing::WritePng(path, shot)) << "cannot write the picture";
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
};

// The fill beside the label, clear of the rounded corners and the text.
COLORREF FillAt(const Pixels& shot, const ui::Button& b, int dpi) {
  return shot.At(b.rect.left + ui::Scale(8, dpi), Centre(b.rect).y);
}

TEST_F(ScreenshotTest, SamplePageAt96And144Dpi) {
  SamplePage page;
  page.layout = SampleLayout;
  ASSERT_TRUE(page.Create(L"Sample", kSampleWidth, 400, nullptr, false, nullptr));
  ShowWindow(page.hwnd, SW_SHOW);
  SetForegroundWindow(page.hwnd);
  SetFocus(page.hwnd);
  ui_testing::Pump();
  ASSERT_EQ(GetFocus(), page.hwnd);

  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    if (dpi != page.dpi) {
      RECT window = {}, client = {};
      GetWindowRect(page.hwnd, &window);
      GetClientRect(page.hwnd, &client);
      const int frame = (window.right - window.left) - client.right;
      const RECT suggested = {20, 20, 20 + frame + ui::Scale(kSampleWidth, dpi), 20 + 600};
      SendMessageW(page.hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    ASSERT_EQ(page.dpi, dpi);
    page.focus = 11;
    const POINT over = Centre(page.buttons[10].rect);
    SendMessageW(page.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    page.focus = 11;
    InvalidateRect(page.hwnd, nullptr, FALSE);
    UpdateWindow(page.hwnd);
    const Pixels shot = ui_testing::Capture(page.hwnd);
    ASSERT_EQ(shot.width, ui::Scale(kSampleWidth, dpi));
    Save(shot, dpi == 96 ? L"sample-page-96dpi.png" : L"sample-page-144dpi.png");

    EXPECT_EQ(shot.At(shot.width - 3, shot.height - 3), ui::kPageBackground);
    EXPECT_NE(shot.At(shot.width / 2, ui::Scale(75, dpi)), ui::kPageBackground) << "the banner";
    for (int style = 0; style < 5; ++style) {
      SCOPED_TRACE(style);
      EXPECT_EQ(FillAt(shot, page.buttons[style], dpi), FillColour(style));
      EXPECT_EQ(FillAt(shot, page.buttons[5 + style], dpi), ui::ButtonPaintColours(style, false, false, false).fill);
    }
    EXPECT_EQ(FillAt(shot, page.buttons[10], dpi), ui::Darken(FillColour(ui::Green), 10)) << "hovered";
    const ui::Button& focused = page.buttons[11];
    EXPECT_EQ(shot.At(focused.rect.left - ui::Scale(4, dpi), Centre(focused.rect).y), ui::kFocusRing);
    EXPECT_EQ(shot.At(focused.rect.left - ui::Scale(4, dpi), focused.rect.top - ui::Scale(4, dpi)),
              ui::kPageBackground) << "the ring's corners are rounded";
    EXPECT_TRUE(ui_testing::AnyPixelNear(shot, page.texts[2].rect, ui::kWarningText, 12));
    EXPECT_TRUE(ui_testing::AnyPixelNear(shot, page.texts[3].rect, ui::kSuccessText, 12));
    // The two lines of the two-line button sit as a block in its middle: text above and below
    // its centre, the same distance from the top and the bottom edge.
    const ui::Button& twoLine = page.buttons[12];
    int first = -1, last = -1;
    for (int y = twoLine.rect.top + 2; y < twoLine.rect.bottom - 2; ++y) {
      if (ui_testing::AnyPixelNear(shot, {twoLine.rect.left + 40, y, twoLine.rect.right - 40, y + 1}, ui::kText, 60)) {
        if (first < 0) first = y;
        last = y;
      }
    }
    ASSERT_GE(first, 0);
    EXPECT_LT(first, Centre(twoLine.rect).y);
    EXPECT_GT(last, Centre(twoLine.rect).y);
    EXPECT_NEAR(first - twoLine.rect.top, twoLine.rect.bottom - last, ui::Scale(8, dpi));
  }
  DestroyWindow(page.hwnd);
}

TEST_F(ScreenshotTest, PlainAndWarningMessages) {
  for (bool warning : {false, true}) {
    SCOPED_TRACE(warning ? "warning" : "plain");
    const int result = ui_testing::ShowMessageAndAct(
        nullptr, warning ? L"Character 2 signed in with character 1's account" : L"First time for Aria",
        L"Steam in this character's box remembers no account yet. Sign in there once with the account of this "
        L"character; Steam remembers it from then on.",
        {L"Continue", L"Cancel"}, warning, [&](ui::MessagePage& m) {
          UpdateWindow(m.hwnd);
          const Pixels shot = ui_testing::Capture(m.hwnd);
          Save(shot, warning ? L"message-warning.png" : L"message-plain.png");
          EXPECT_EQ(shot.At(4, 4), ui::kPageBackground);
          EXPECT_EQ(FillAt(shot, m.buttons[0], m.dpi), FillColour(ui::Blue));
          EXPECT_EQ(FillAt(shot, m.buttons[1], m.dpi), FillColour(ui::Plain));
          EXPECT_EQ(shot.At(m.buttons[0].rect.left - 4, Centre(m.buttons[0].rect).y), ui::kFocusRing);
          EXPECT_EQ(ui_testing::AnyPixelNear(shot, m.texts[0].rect, ui::kWarningText, 12), warning);
          EXPECT_TRUE(ui_testing::AnyPixelNear(shot, m.texts[1].rect, ui::kText, 12));
          SendMessageW(m.hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        });
    EXPECT_EQ(result, -1);
  }
}

}  // namespace
