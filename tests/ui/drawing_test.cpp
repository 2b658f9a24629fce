// Fonts, the banner, the icon and what a page paints, read back from real device contexts
// and windows.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui/window_fixture.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace {

using ui_testing::AddButtonRow;
using ui_testing::Centre;
using ui_testing::SamplePage;

// Asking twice with the same size, weight and dpi gives the same handle; changing any one of them
// gives another. The height is minus points times dpi over 72, rounded: 15 at 96 is 20, 15 at 144
// is 30, 22 at 96 is 29.33 and becomes 29, and 13 at 120 is 21.67 and becomes 22. The minus sign
// asks GDI for a character height rather than a cell height. Bold is weight 600 and regular is
// 400.
TEST(GetFont, CachesOneFontPerSizeWeightAndDpi) {
  const HFONT regular = ui::GetFont(15, false, 96);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(ui::GetFont(15, false, 96), regular);
  EXPECT_NE(ui::GetFont(15, true, 96), regular);
  EXPECT_NE(ui::GetFont(16, false, 96), regular);
  EXPECT_NE(ui::GetFont(15, false, 144), regular);
  EXPECT_EQ(ui::GetFont(15, false, 144), ui::GetFont(15, false, 144));

  struct Case {
    int points;
    bool bold;
    int dpi;
    LONG height;
    LONG weight;
  } cases[] = {{15, false, 96, -20, 400}, {15, true, 144, -30, 600}, {22, true, 96, -29, 600}, {13, false, 120, -22, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " pt at " << c.dpi);
    LOGFONTW font = {};
    // GetObjectW returns the number of bytes it copied, so getting a full LOGFONTW shows the
    // handle is a font.
    ASSERT_EQ(GetObjectW(ui::GetFont(c.points, c.bold, c.dpi), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWeight, c.weight);
    EXPECT_EQ(font.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_STREQ(font.lfFaceName, L"Segoe UI");
  }
}

// MeasureText gives the height of the text wrapped at the given width, with one line of Ag as the
// unit. At 120 wide the paragraph takes at least three lines, and at 5000 wide exactly one.
// Doubling the dpi makes the line more than one and a half times as tall. The font selected into
// the DC must be the same afterwards.
TEST(MeasureText, WrapsAtTheWidthAndRestoresTheFont) {
  ui::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  const HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_FONT);
  const int line = ui::MeasureText(dc.Get(), L"Ag", 15, false, 500, 96);
  EXPECT_GT(line, 10);
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), before);
  const std::wstring paragraph = L"one two three four five six seven eight nine ten eleven twelve";
  EXPECT_GE(ui::MeasureText(dc.Get(), paragraph, 15, false, 120, 96), 3 * line);
  EXPECT_EQ(ui::MeasureText(dc.Get(), paragraph, 15, false, 5000, 96), line);
  EXPECT_GT(ui::MeasureText(dc.Get(), L"Ag", 15, false, 500, 192), line * 3 / 2);
}

// A 24-bit bitmap of 1200 x 300 in three bands: red rows 0-49, green 50-249, blue 250-299.
ui::UniqueBitmap BandedPicture() {
  // A negative height makes the DIB top-down, so row 0 is the top row. Rows are 1200 × 3 = 3600
  // bytes, already a multiple of four, so there is no padding between them.
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof info.bmiHeader, 1200, -300, 1, 24, BI_RGB};
  void* bits = nullptr;
  ui::UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  auto* bytes = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < 300; ++y) {
    const COLORREF c = y < 50 ? RGB(255, 0, 0) : y < 250 ? RGB(0, 255, 0) : RGB(0, 0, 255);
    for (int x = 0; x < 1200; ++x) {
      std::uint8_t* p = bytes + y * 3600 + x * 3;
      // A 24-bit DIB stores each pixel as blue, green, red.
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  }
  return bitmap;
}

// A 32-bit top-down DIB selected into a memory DC, used to draw on and then read pixels back. The
// destructor puts the DC's first bitmap back, so the DIB is no longer selected when the wrappers
// release it. The tests read black as a pixel that nothing was drawn on.
struct Canvas {
  explicit Canvas(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    bitmap.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    dc.Reset(CreateCompatibleDC(nullptr));
    old = SelectObject(dc.Get(), bitmap.Get());
    this->width = width;
  }
  ~Canvas() { SelectObject(dc.Get(), old); }
  COLORREF At(int x, int y) const {
    // GDI may batch drawing calls; flushing makes them reach the bits before the bits are read.
    GdiFlush();
    // Each 32-bit pixel holds blue in its low byte, then green, then red, and RGB puts them back
    // in its own order.
    const std::uint32_t p = static_cast<const std::uint32_t*>(bits)[y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  ui::UniqueBitmap bitmap;
  ui::UniqueMemoryDc dc;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  int width = 0;
};

// The tests that read a drawn button's style back from its pixels depend on this reader.
TEST(NearestButtonStyle, ReadsEveryStyleBackFromItsFill) {
  struct Case {
    int style;
    bool hovered;
    const char* why;
  };
  const Case cases[] = {
      {ui::Green, false, "the launcher's start buttons"},
      {ui::Green, true, "hover darkens, and a hovered button keeps its style"},
      {ui::Blue, false, "the setup's offer buttons"},
      {ui::Blue, true, "hovered"},
      {ui::Plain, false, "the default style"},
      {ui::Plain, true, "hovered"},
      {ui::Red, false, "a red button is read as red, not as the nearest of the others"},
      {ui::Red, true, "hovered"},
      {ui::Grey, false, "the busy and running buttons"},
      {ui::Grey, true, "hovered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each style's fill, plain and hovered, must map back to that style, so that the pixel tests
    // can tell a button's style from one sampled colour.
    const COLORREF fill = ui::ButtonPaintColours(c.style, true, c.hovered, false).fill;
    EXPECT_EQ(ui_testing::NearestButtonStyle(fill), c.style);
  }
}

// The picture is 1200 by 300, four to one. A 600 by 150 target has the same shape, so all three
// bands show at half scale. A 600 by 100 target is six to one, so a centred slice of the picture
// 1200 wide and 200 high is used, which is rows 50 to 249, all green. The colour limit of 40
// allows for the blending that stretching does.
TEST(DrawBanner, ShowsTheCentredBandOfThePicture) {
  ui::UniqueBitmap picture = BandedPicture();
  ASSERT_TRUE(picture);
  struct Case {
    const char* what;
    int height;
    COLORREF top, middle, bottom;
  } cases[] = {
      {"600 x 150 shows the whole picture", 150, RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
      {"600 x 100 shows the middle band", 100, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(640, 200);
    ui::DrawBannerBitmap(canvas.dc.Get(), {20, 10, 620, 10 + c.height}, picture.Get());
    EXPECT_LE(ui_testing::ColourDistance(canvas.At(320, 10), c.top), 40);
    EXPECT_LE(ui_testing::ColourDistance(canvas.At(320, 10 + c.height / 2), c.middle), 40);
    EXPECT_LE(ui_testing::ColourDistance(canvas.At(320, 10 + c.height - 1), c.bottom), 40);
    EXPECT_EQ(canvas.At(320, 10 + c.height), RGB(0, 0, 0)) << "nothing below the target";
    EXPECT_EQ(canvas.At(19, 20), RGB(0, 0, 0)) << "nothing left of the target";
    // BLACKONWHITE is the mode a new DC starts with, so the banner must put back any stretch mode
    // it changed.
    EXPECT_EQ(GetStretchBltMode(canvas.dc.Get()), BLACKONWHITE) << "the stretch mode is restored";
  }
}

// A zero width or a negative height draws nothing, which the centre staying black confirms. Then a
// real target is sampled every 10 pixels along row 20, 60 samples, and each sample must be
// coloured.
TEST(DrawBanner, DrawsTheProgramsPictureAndNothingForAnEmptyTarget) {
  ui_testing::RegisterPageClassOnce();
  Canvas canvas(600, 150);
  ui::DrawBanner(canvas.dc.Get(), {0, 0, 0, 150});
  ui::DrawBanner(canvas.dc.Get(), {0, 0, 600, -5});
  EXPECT_EQ(canvas.At(300, 75), RGB(0, 0, 0));
  ui::DrawBanner(canvas.dc.Get(), {0, 0, 600, 150});
  int coloured = 0;
  for (int x = 0; x < 600; x += 10) coloured += canvas.At(x, 20) != RGB(0, 0, 0);
  EXPECT_EQ(coloured, 60) << "the banner resource fills the target";
}

// The page class repaints on every resize and has no background brush, so the page paints its own
// background. Each icon is as wide as the system's size for it, and a second load gives the same
// handle.
TEST(PageClass, IsRegisteredWithTheAppIcon) {
  ui_testing::RegisterPageClassOnce();
  EXPECT_EQ(ui::AppInstance(), GetModuleHandleW(nullptr));
  WNDCLASSEXW info = {sizeof info};
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"VelmoraDodududiPage", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.hbrBackground, nullptr);
  EXPECT_NE(info.hIcon, nullptr);
  EXPECT_NE(info.hIconSm, nullptr);
  for (bool small : {true, false}) {
    SCOPED_TRACE(small ? "small" : "large");
    HICON icon = ui::LoadAppIcon(small);
    ASSERT_NE(icon, nullptr);
    ICONINFO parts = {};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    // GetIconInfo makes copies of the colour and mask bitmaps, which the caller must delete; the
    // wrappers do that.
    ui::UniqueBitmap colour(parts.hbmColor), mask(parts.hbmMask);
    BITMAP bitmap = {};
    GetObjectW(colour.Get(), sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON));
    EXPECT_EQ(ui::LoadAppIcon(small), icon) << "shared";
  }
}

// What a shown page paints, read back from its window.
class PaintTest : public testing::Test {
 protected:
  // The layout builds one row of three buttons, the third disabled, with green and blue on the
  // first two and the third left plain, and a bold heading in the warning colour. An edit child
  // inside the page lets a test move the keyboard focus off the page. Messages are pumped so that
  // the window is shown and focused before any test runs.
  void SetUp() override {
    ui_testing::RegisterPageClassOnce();
    page_.layout = [](SamplePage& p, int) {
      AddButtonRow(p, {true, true, false});
      p.buttons[0].style = ui::Green;
      p.buttons[1].style = ui::Blue;
      p.texts.push_back({L"Heading", 20, true, ui::kWarningText, {20, 80, 380, 120}, 0});
      return 140;
    };
    ASSERT_TRUE(page_.Create(L"Paint", 400, 140, nullptr, false, nullptr));
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 300, 110, 80, 20, page_.hwnd, nullptr,
                            ui::AppInstance(), nullptr);
    ShowWindow(page_.hwnd, SW_SHOW);
    SetForegroundWindow(page_.hwnd);
    SetFocus(page_.hwnd);
    ui_testing::Pump();
  }
  void TearDown() override { DestroyWindow(page_.hwnd); }

  ui_testing::Pixels Shot() {
    // FALSE skips erasing the background. UpdateWindow then paints at once, so the capture sees
    // this paint.
    InvalidateRect(page_.hwnd, nullptr, FALSE);
    UpdateWindow(page_.hwnd);
    return ui_testing::Capture(page_.hwnd);
  }

  SamplePage page_;
  HWND edit_ = nullptr;
};

// Fills are sampled 8 in from the left edge, because the edge itself is the border: the fill
// darkened by 15. The ring is 4 to the left of the first button, which holds the focus here.
TEST_F(PaintTest, DrawsBackgroundButtonsAndText) {
  ASSERT_EQ(GetFocus(), page_.hwnd);
  const ui_testing::Pixels shot = Shot();
  ASSERT_EQ(shot.width, 400);
  EXPECT_EQ(shot.At(3, 3), ui::kPageBackground);
  EXPECT_EQ(shot.At(390, 70), ui::kPageBackground);
  const auto fillAt = [&](int i) { return shot.At(page_.buttons[i].rect.left + 8, Centre(page_.buttons[i].rect).y); };
  EXPECT_EQ(fillAt(0), RGB(46, 125, 50));
  EXPECT_EQ(fillAt(1), RGB(21, 101, 192));
  EXPECT_EQ(fillAt(2), RGB(240, 235, 226)) << "disabled plain";
  EXPECT_EQ(shot.At(page_.buttons[0].rect.left, Centre(page_.buttons[0].rect).y), ui::Darken(RGB(46, 125, 50), 15))
      << "border";
  EXPECT_EQ(shot.At(page_.buttons[0].rect.left - 4, Centre(page_.buttons[0].rect).y), ui::kFocusRing);
  EXPECT_EQ(shot.At(page_.buttons[1].rect.left - 4, Centre(page_.buttons[1].rect).y), ui::kPageBackground)
      << "only the focused button has a ring";
  EXPECT_TRUE(ui_testing::AnyPixelNear(shot, {20, 80, 380, 120}, ui::kWarningText, 10));
  EXPECT_TRUE(ui_testing::AnyPixelNear(shot, page_.buttons[0].rect, RGB(255, 255, 255), 10)) << "white label";
}

TEST_F(PaintTest, HoverAndPressDarkenTheFill) {
  const RECT& button = page_.buttons[1].rect;
  const POINT fill = {button.left + 8, Centre(button).y};
  // Hovering darkens the fill by 10, and pressing with the mouse still on the button darkens it by
  // 22. Moving away while the button is held brings back the plain fill.
  SendMessageW(page_.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(Centre(button).x, Centre(button).y));
  EXPECT_EQ(Shot().At(fill.x, fill.y), ui::Darken(RGB(21, 101, 192), 10));
  SendMessageW(page_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Centre(button).x, Centre(button).y));
  EXPECT_EQ(Shot().At(fill.x, fill.y), ui::Darken(RGB(21, 101, 192), 22));
  SendMessageW(page_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 130));
  EXPECT_EQ(Shot().At(fill.x, fill.y), RGB(21, 101, 192)) << "pressed, with the mouse elsewhere: undarkened";
  // The button is released at the end, so no press is left over for TearDown.
  SendMessageW(page_.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 130));
}

// The ring follows the keyboard focus: it is gone while the edit child has the focus and back once
// the page gets it again.
TEST_F(PaintTest, FocusRingOnlyWhileThePageHasTheKeyboardFocus) {
  const RECT& button = page_.buttons[0].rect;
  EXPECT_EQ(Shot().At(button.left - 4, Centre(button).y), ui::kFocusRing);
  SetFocus(edit_);
  ASSERT_EQ(GetFocus(), edit_);
  EXPECT_EQ(Shot().At(button.left - 4, Centre(button).y), ui::kPageBackground);
  SetFocus(page_.hwnd);
  EXPECT_EQ(Shot().At(button.left - 4, Centre(button).y), ui::kFocusRing);
}

}  // namespace
