// Arithmetic of the toolkit that needs no window: scaling, colours, focus order, placement,
// label lines, the banner's band and the message's button row.
#include <gtest/gtest.h>

#include "ui/dpi.h"
#include "ui/drawing.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/message_page.h"
#include "ui/progress_bar.h"

namespace {

// Each case is value × dpi / 96 rounded to the nearest whole pixel: 14 at 144 is exactly 21, 3 at
// 120 is 3.75 and gives 4, and 1 at 144 is 1.5 and must give 2, so a half rounds up rather than
// being cut off. Negative values scale the same way, -10 at 144 giving -15.
TEST(Scale, RoundsToNearest) {
  struct Case {
    int value, dpi, scaled;
  } cases[] = {{14, 96, 14}, {14, 144, 21}, {1, 144, 2}, {3, 120, 4}, {28, 120, 35}, {58, 192, 116},
               {0, 144, 0},  {-10, 144, -15}, {1, 96, 1}, {5, 110, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.dpi);
    EXPECT_EQ(ui::Scale(c.value, c.dpi), c.scaled);
  }
}

TEST(Darken, ScalesEachChannelDown) {
  struct Case {
    COLORREF colour;
    int percent;
    COLORREF dark;
  } cases[] = {
      {RGB(46, 125, 50), 10, RGB(41, 112, 45)},
      {RGB(46, 125, 50), 22, RGB(35, 97, 39)},
      {RGB(158, 151, 142), 15, RGB(134, 128, 120)},
      {RGB(255, 255, 255), 0, RGB(255, 255, 255)},
      {RGB(255, 1, 99), 100, RGB(0, 0, 0)},
      {RGB(21, 101, 192), 15, RGB(17, 85, 163)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(ui::Darken(c.colour, c.percent), c.dark);
  }
}

// Hover darkens a style's fill by 10 %, and hover with the button held down darkens it by 22 %.
// Held down with the mouse elsewhere draws as if idle. Coloured styles border with their fill
// darkened by 15 %, while plain keeps its own border even when hovered. A disabled coloured button
// takes the grey style's colours whatever the hover, and an unknown style number such as 9 draws
// as plain.
TEST(ButtonPaintColours, FollowStyleStateAndHover) {
  const COLORREF white = RGB(255, 255, 255);
  struct Case {
    const char* what;
    int style;
    bool enabled, hovered, pressed;
    ui::ButtonColours colours;
  } cases[] = {
      {"green", ui::Green, true, false, false, {RGB(46, 125, 50), white, ui::Darken(RGB(46, 125, 50), 15)}},
      {"blue", ui::Blue, true, false, false, {RGB(21, 101, 192), white, ui::Darken(RGB(21, 101, 192), 15)}},
      {"plain", ui::Plain, true, false, false, {RGB(233, 225, 211), RGB(36, 30, 24), RGB(201, 190, 172)}},
      {"red", ui::Red, true, false, false, {RGB(183, 28, 28), white, ui::Darken(RGB(183, 28, 28), 15)}},
      {"grey", ui::Grey, true, false, false, {RGB(158, 151, 142), white, ui::Darken(RGB(158, 151, 142), 15)}},
      {"unknown style draws plain", 9, true, false, false, {RGB(233, 225, 211), RGB(36, 30, 24), RGB(201, 190, 172)}},
      {"hovered", ui::Green, true, true, false,
       {ui::Darken(RGB(46, 125, 50), 10), white, ui::Darken(ui::Darken(RGB(46, 125, 50), 10), 15)}},
      {"hovered and pressed", ui::Blue, true, true, true,
       {ui::Darken(RGB(21, 101, 192), 22), white, ui::Darken(ui::Darken(RGB(21, 101, 192), 22), 15)}},
      {"pressed, mouse elsewhere", ui::Red, true, false, true,
       {RGB(183, 28, 28), white, ui::Darken(RGB(183, 28, 28), 15)}},
      {"hovered plain keeps its border", ui::Plain, true, true, false,
       {ui::Darken(RGB(233, 225, 211), 10), RGB(36, 30, 24), RGB(201, 190, 172)}},
      {"disabled plain", ui::Plain, false, true, true, {RGB(240, 235, 226), RGB(158, 151, 142), RGB(201, 190, 172)}},
      {"disabled colour", ui::Green, false, true, false,
       {RGB(158, 151, 142), white, ui::Darken(RGB(158, 151, 142), 15)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::ButtonColours got = ui::ButtonPaintColours(c.style, c.enabled, c.hovered, c.pressed);
    EXPECT_EQ(got.fill, c.colours.fill);
    EXPECT_EQ(got.text, c.colours.text);
    EXPECT_EQ(got.border, c.colours.border);
  }
}

// The size sits above bit 32, the DPI doubled sits in the low bits, and bit 0 marks bold. At 96
// DPI the low part is 192, or 193 when bold; at 144 DPI it is 288. This keeps any two sizes,
// weights or DPIs apart.
TEST(FontKey, SeparatesSizeWeightAndDpi) {
  EXPECT_EQ(ui::FontKey(15, true, 96), (15ull << 32) | 192 | 1);
  EXPECT_EQ(ui::FontKey(20, false, 144), (20ull << 32) | 288);
  EXPECT_NE(ui::FontKey(15, true, 96), ui::FontKey(15, false, 96));
  EXPECT_NE(ui::FontKey(15, true, 96), ui::FontKey(15, true, 144));
  EXPECT_NE(ui::FontKey(15, true, 96), ui::FontKey(16, true, 96));
}

// Builds default buttons in which only the enabled flag differs, which is all NextFocus and
// RepairFocus are given to look at here.
std::vector<ui::Button> Buttons(const std::vector<bool>& enabled) {
  std::vector<ui::Button> buttons(enabled.size());
  for (size_t i = 0; i < enabled.size(); ++i) buttons[i].enabled = enabled[i];
  return buttons;
}

// In "wraps past disabled ends", with {off, on, on, off} and focus 2, stepping forward meets 3
// (off), wraps to 0 (off) and stops at 1. A focus of -1 stepping forward lands on the first
// enabled button. When no button is enabled, the focus comes back unchanged.
TEST(NextFocus, WrapsBothWaysAndSkipsDisabled) {
  struct Case {
    const char* what;
    std::vector<bool> enabled;
    int focus, step, next;
  } cases[] = {
      {"forward", {true, true, true}, 0, +1, 1},
      {"tab from the last wraps to the first", {true, true, true}, 2, +1, 0},
      {"shift-tab from the first wraps to the last", {true, true, true}, 0, -1, 2},
      {"skips a disabled button forward", {true, false, true}, 0, +1, 2},
      {"skips a disabled button backward", {true, false, true}, 2, -1, 0},
      {"wraps past disabled ends", {false, true, true, false}, 2, +1, 1},
      {"backward past disabled ends", {false, true, true, false}, 1, -1, 2},
      {"from no focus forward", {true, true}, -1, +1, 0},
      {"the only enabled button stays", {false, true, false}, 1, +1, 1},
      {"none enabled keeps the focus", {false, false}, -1, +1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::NextFocus(Buttons(c.enabled), c.focus, c.step), c.next);
  }
}

// A focus inside the button range is kept even when that button is disabled. Only a focus of -1 or
// one past the end moves to the first enabled button, and the result is -1 when there is none.
TEST(RepairFocus, FallsBackToTheFirstEnabledButton) {
  struct Case {
    const char* what;
    std::vector<bool> enabled;
    int focus, repaired;
  } cases[] = {
      {"none yet: first enabled", {false, true, true}, -1, 1},
      {"out of range: first enabled", {true, true}, 5, 0},
      {"in range stays", {true, true, true}, 2, 2},
      {"in range but disabled stays", {true, false}, 1, 1},
      {"no enabled button", {false, false}, -1, -1},
      {"no buttons", {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::RepairFocus(Buttons(c.enabled), c.focus), c.repaired);
  }
}

// In the order, a button appears as its index and field i appears as -(i + 1), so -1 is the first
// field. A field goes just before the first button lower than it or on its line to its right. A
// field with no such button goes last, and a field to the right of a button on the same line
// follows that button.
TEST(TabOrder, PutsEachFieldBeforeTheFirstButtonAfterIt) {
  struct Case {
    const char* what;
    std::vector<RECT> buttons;
    std::vector<RECT> fields;
    std::vector<int> order;
  } cases[] = {
      {"no fields: the buttons in their order", {{0, 0, 10, 10}, {0, 20, 10, 30}}, {}, {0, 1}},
      {"a field between two rows", {{0, 0, 10, 10}, {0, 40, 10, 50}}, {{0, 20, 10, 30}}, {0, -1, 1}},
      // The names page: a box character's field, then its "Sign out" on the same line.
      {"a field left of a button on its line", {{0, 0, 10, 10}, {50, 20, 90, 30}}, {{0, 20, 40, 30}}, {0, -1, 1}},
      {"fields above every button come first", {{0, 50, 10, 60}}, {{0, 0, 10, 10}, {0, 20, 10, 30}}, {-1, -2, 0}},
      {"fields below every button come last", {{0, 0, 10, 10}}, {{0, 20, 10, 30}}, {0, -1}},
      {"a field right of a button on its line comes after it", {{0, 0, 10, 10}}, {{20, 0, 30, 10}}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::TabOrder(c.buttons, c.fields), c.order);
  }
}

// The work area runs from 40 to 1000, so it is 960 high. A top of 700 with a height of 500 would
// end at 1200 and is moved up to 1000 − 500 = 500. A window 1200 high cannot fit and goes to the
// top, 40. Only the bottom is enforced: a top of 10 above the area is kept.
TEST(KeptTop, KeepsTheWindowInsideTheWorkArea) {
  const RECT work = {0, 40, 1600, 1000};
  struct Case {
    const char* what;
    int top, height, kept;
  } cases[] = {
      {"fits: top kept", 100, 500, 100},
      {"exactly to the bottom", 500, 500, 500},
      {"would pass the bottom: moved up", 700, 500, 500},
      {"taller than the work area: at its top", 300, 1200, 40},
      {"above the top but fitting: left alone", 10, 200, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::KeptTop(c.top, c.height, work), c.kept);
  }
}

// The rectangle is 801 × 600, so x = 100 + 401 / 2 = 300 and y = 50 + 299 / 2 = 199, with integer
// halves dropping the odd pixel. A window larger than the rectangle gets negative offsets, which
// are not clamped.
TEST(CentredOn, UsesIntegerHalves) {
  const POINT p = ui::CentredOn({100, 50, 901, 650}, 400, 301);
  EXPECT_EQ(p.x, 100 + (801 - 400) / 2);
  EXPECT_EQ(p.y, 50 + (600 - 301) / 2);
  const POINT over = ui::CentredOn({0, 0, 100, 100}, 300, 300);
  EXPECT_EQ(over.x, -100);
  EXPECT_EQ(over.y, -100);
}

// At 96 DPI the label area is inset 16 pixels on each side and 6 pixels top and bottom, so {10,
// 20, 310, 120} becomes {26, 26, 294, 114}. At 144 DPI the side inset scales to 24.
TEST(TwoLineLabel, CentresTheTwoLinesAsABlock) {
  const RECT area = ui::LabelArea({10, 20, 310, 120}, 96);
  EXPECT_EQ(area.left, 26);
  EXPECT_EQ(area.right, 294);
  EXPECT_EQ(area.top, 26);
  EXPECT_EQ(area.bottom, 114);
  const ui::LabelLines lines = ui::TwoLineLabel(area, 30, 22);
  // 88 high, 52 of text: 18 above, 18 below.
  EXPECT_EQ(lines.first.top, 26 + 18);
  EXPECT_EQ(lines.first.bottom, 26 + 18 + 30);
  EXPECT_EQ(lines.second.top, lines.first.bottom);
  EXPECT_EQ(lines.second.bottom, 114 - 18);
  EXPECT_EQ(lines.first.left, area.left);
  EXPECT_EQ(lines.second.right, area.right);
  EXPECT_EQ(ui::LabelArea({0, 0, 200, 80}, 144).left, 24);
}

// The picture is 1200 × 300, a proportion of 4:1. For a flatter target such as 600 × 100, the band
// keeps the full width and takes the target's proportion: 1200 × 100 / 600 = 200 rows, centred
// from (300 − 200) / 2 = 50. A taller target gets the whole picture and no sideways crop.
TEST(BannerSource, ShowsACentredBandOrTheWholePicture) {
  struct Case {
    const char* what;
    int targetWidth, targetHeight;
    RECT band;
  } cases[] = {
      {"same proportion: whole picture", 600, 150, {0, 0, 1200, 300}},
      {"flatter: middle band", 600, 100, {0, 50, 1200, 250}},
      {"much flatter", 1200, 60, {0, 120, 1200, 180}},
      {"taller: whole picture stretched", 300, 300, {0, 0, 1200, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RECT band = ui::BannerSource(1200, 300, c.targetWidth, c.targetHeight);
    EXPECT_EQ(band.left, c.band.left);
    EXPECT_EQ(band.top, c.band.top);
    EXPECT_EQ(band.right, c.band.right);
    EXPECT_EQ(band.bottom, c.band.bottom);
  }
}

// Width is the smaller of maxWidth and (innerWidth − gaps) / count. For three labels at 96 DPI,
// (564 − 28) / 3 = 178 with 2 pixels left over. The row is pushed right, so firstLeft = 28 + 564 −
// (3 × 178 + 28) = 30 and the spare pixels go on the left.
TEST(MessageButtonRow, RightAlignsAtMost260Wide) {
  struct Case {
    const char* what;
    int count, left, innerWidth, gap, maxWidth, firstLeft, width;
  } cases[] = {
      {"one label at 96 DPI ends at the right margin", 1, 28, 564, 14, 260, 28 + 564 - 260, 260},
      {"two labels", 2, 28, 564, 14, 260, 28 + 564 - (14 + 520), 260},
      {"three labels at 96 DPI", 3, 28, 564, 14, 260, 30, 178},
      {"one label at 144 DPI: the limit scales too", 1, 42, 846, 21, 390, 42 + 846 - 390, 390},
      {"three labels at 144 DPI fill the row", 3, 42, 846, 21, 390, 42, 268},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int left = c.left;
    const ui::ButtonRow row = ui::MessageButtonRow(c.count, left, c.innerWidth, c.gap, c.maxWidth);
    EXPECT_EQ(row.firstLeft, c.firstLeft);
    EXPECT_EQ(row.width, c.width);
    // Whatever the count, the last button must end exactly at the right edge of the inner area.
    EXPECT_EQ(row.firstLeft + c.count * row.width + (c.count - 1) * c.gap, left + c.innerWidth);
  }
}

// Each need already includes padding, and the row has 564 pixels with a 14-pixel gap. With needs
// {300, 80}, the long label takes 300 and the other gets 564 − 14 − 300 = 250. With three labels
// the even width would be 178, so 250 is taken and (564 − 28 − 250) / 2 = 143 goes to each of the
// others. If what is left is below another label's need, as with 564 − 14 − 420 = 130 < 140, every
// button stays at 260.
TEST(MessageButtonWidths, GiveALongLabelWhatItNeeds) {
  struct Case {
    const char* what;
    std::vector<int> needs;  // label widths with their padding
    int innerWidth;
    std::vector<int> widths;
  } cases[] = {
      {"labels that fit keep the row's width", {120, 80}, 564, {260, 260}},
      {"a long label takes what it needs from the other", {300, 80}, 564, {300, 250}},
      {"three labels: the short ones share what is left", {250, 80, 80}, 564, {250, 143, 143}},
      {"the others keep room for their own labels", {400, 140}, 564, {400, 150}},
      {"a row that cannot hold every label stays as it was", {420, 140}, 564, {260, 260}},
      {"two long labels too wide together", {400, 300}, 564, {260, 260}},
      {"one long label alone", {300}, 564, {300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::MessageButtonWidths(c.needs, c.innerWidth, 14, 260), c.widths);
  }
}

// The value runs from 0 to 1000. The fill is the track's 536 pixels × value / 1000, rounded to the
// nearest pixel: 1 gives 0.536 and so 1 pixel, and 427 gives 228.9 and so 229. The percent is
// value / 10 rounded down, so 999 reads 99 %. Values outside the range are clamped.
TEST(ProgressBar, FillsFromTheLeftAndReadsAsWholePercent) {
  struct Case {
    int value;
    int fillRight;
    const wchar_t* text;
    const char* why;
  };
  const RECT track = {32, 10, 568, 26};  // 536 wide
  const Case cases[] = {
      {0, 32, L"0%", "nothing done: no fill"},
      {1, 33, L"0%", "the fill goes to the nearest pixel, the percent is rounded down"},
      {427, 32 + 229, L"42%", "part-way; rounded down, never more than is done"},
      {999, 32 + 535, L"99%", "not done until it is"},
      {1000, 568, L"100%", "done: the whole track"},
      {-5, 32, L"0%", "below the range counts as none"},
      {1500, 568, L"100%", "above the range counts as all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ui::ProgressFillRight(track, c.value), c.fillRight);
    EXPECT_EQ(ui::ProgressValueText(c.value), c.text);
  }
}

}  // namespace
