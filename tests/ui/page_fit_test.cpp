// How a page fits the work area of its monitor: the window's place, the part that scrolls and
// the footer that stays, scrolling things into view, the scroll hint, and long labels that
// give way in the middle. Screens from 1280x720 up, at 96 to 192 DPI.
#include <gtest/gtest.h>

#include <string>

#include "ui/dpi.h"
#include "ui/page_fit.h"

namespace {

void ExpectRect(const RECT& got, const RECT& want) {
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
}

TEST(FitInto, KeepsTheWindowInsideTheWorkArea) {
  const RECT work = {0, 0, 1366, 728};  // a laptop screen less a 40-pixel taskbar
  struct Case {
    const char* what;
    RECT window, fitted;
  } cases[] = {
      {"inside: left alone", {100, 50, 700, 650}, {100, 50, 700, 650}},
      {"centred on an owner low on the screen: moved up", {400, 500, 1000, 1100}, {400, 128, 1000, 728}},
      {"off the left and the top: moved in", {-300, -40, 300, 560}, {0, 0, 600, 600}},
      {"off the right", {1200, 10, 1800, 610}, {766, 10, 1366, 610}},
      {"higher than the work area: as high as it, at its top", {10, 20, 610, 1020}, {10, 0, 610, 728}},
      {"wider than the work area: as wide as it", {-20, 10, 1500, 300}, {0, 10, 1366, 300}},
      {"on a second monitor to the left, saved off it", {-2400, 100, -1800, 700}, {0, 100, 600, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRect(ui::FitInto(c.window, work), c.fitted);
  }
  // A work area that does not start at 0 (a taskbar at the top, a monitor to the right).
  ExpectRect(ui::FitInto({1900, 0, 2500, 700}, {1920, 40, 3840, 1080}), {1920, 40, 2520, 740});
}

TEST(ViewFor, ContentThatFitsShowsWholeAndNeverScrolls) {
  const ui::PageView view = ui::ViewFor(600, 540, 700, 50);
  EXPECT_EQ(view.clientHeight, 600);
  EXPECT_EQ(view.bodyBottom, 600);
  EXPECT_EQ(view.maxScroll, 0);
  EXPECT_EQ(view.scroll, 0) << "a scroll asked for is dropped when nothing scrolls";
  EXPECT_EQ(view.footerShift, 0);
  ExpectRect(ui::OnScreen({28, 540, 200, 594}, view), {28, 540, 200, 594});
  ExpectRect(ui::OnScreen({28, 100, 200, 150}, view), {28, 100, 200, 150});
}

TEST(ViewFor, TallContentScrollsAboveAFooterThatStays) {
  // 1000 of content, the closing row from 900 down, 700 of client area.
  const ui::PageView top = ui::ViewFor(1000, 900, 700, 0);
  EXPECT_EQ(top.clientHeight, 700);
  EXPECT_EQ(top.footerTop, 900);
  EXPECT_EQ(top.bodyBottom, 600);
  EXPECT_EQ(top.footerShift, -300);
  EXPECT_EQ(top.maxScroll, 300);
  ExpectRect(ui::OnScreen({28, 920, 200, 974}, top), {28, 620, 200, 674});
  ExpectRect(ui::OnScreen({28, 100, 200, 150}, top), {28, 100, 200, 150});

  const ui::PageView scrolled = ui::ScrolledTo(top, 120);
  ExpectRect(ui::OnScreen({28, 100, 200, 150}, scrolled), {28, -20, 200, 30});
  ExpectRect(ui::OnScreen({28, 920, 200, 974}, scrolled), {28, 620, 200, 674});  // the footer does not move
  EXPECT_EQ(ui::ScrolledTo(top, 5000).scroll, 300);
  EXPECT_EQ(ui::ScrolledTo(top, -10).scroll, 0);
  EXPECT_EQ(ui::ViewFor(1000, 900, 700, 250).scroll, 250) << "a relayout keeps the scroll";
  EXPECT_EQ(ui::ViewFor(800, 700, 700, 250).scroll, 100) << "as far as the new content allows";
}

TEST(ViewFor, WithoutAFooterEverythingScrolls) {
  struct Case {
    const char* what;
    int content, footerTop;
  } cases[] = {
      {"no footer", 1000, 0},
      {"footer top past the content", 1000, 1000},
      {"a footer higher than half the window would leave too little to scroll", 1000, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::PageView view = ui::ViewFor(c.content, c.footerTop, 700, 0);
    EXPECT_EQ(view.bodyBottom, 700);
    EXPECT_EQ(view.maxScroll, 300);
    EXPECT_EQ(view.footerTop, 1000);
  }
}

TEST(ScrollToShow, MovesTheLeastThatShowsTheBand) {
  const ui::PageView view = ui::ScrolledTo(ui::ViewFor(1000, 900, 700, 0), 100);  // shows 100 to 700
  struct Case {
    const char* what;
    int top, bottom, scroll;
  } cases[] = {
      {"already in view", 150, 250, 100},
      {"below: scrolled just enough", 650, 750, 150},
      {"above: scrolled to its top", 40, 90, 40},
      {"higher than the scrolled part: its top shows", 200, 900, 200},
      {"past the end: as far as it goes", 860, 899, 299},
      {"a footer item shows anyway", 920, 974, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::ScrollToShow(view, c.top, c.bottom), c.scroll);
  }
}

TEST(ScrollHintFor, TheThumbTellsHowMuchShowsAndWhere) {
  const ui::PageView view = ui::ViewFor(1200, 1100, 700, 0);  // 600 of 1100 show
  const ui::ScrollHint first = ui::ScrollHintFor(view, 600, 96);
  EXPECT_EQ(first.track.right, 596);
  EXPECT_EQ(first.track.left, 590);
  EXPECT_EQ(first.track.top, 4);
  EXPECT_EQ(first.track.bottom, 596);
  EXPECT_EQ(first.thumb.top, first.track.top);
  EXPECT_EQ(first.thumb.bottom - first.thumb.top, 592 * 600 / 1100);
  const ui::ScrollHint last = ui::ScrollHintFor(ui::ScrolledTo(view, view.maxScroll), 600, 96);
  EXPECT_EQ(last.thumb.bottom, last.track.bottom);
  const ui::ScrollHint atDouble = ui::ScrollHintFor(view, 1200, 192);
  EXPECT_EQ(atDouble.track.right - atDouble.track.left, 12);
}

// Every page on every screen it may open on: the client area fits the work area, the footer
// shows whole at the bottom, and every item of the part that scrolls can be brought whole into
// view. Heights are the pages' designed ones scaled from 96 DPI, as their layouts give them.
TEST(ViewFor, EveryItemIsInViewOrReachedOnEveryScreen) {
  struct Screen {
    const char* what;
    int height;  // of the work area: the screen less a 40-pixel taskbar, scaled
    int dpi;
  } screens[] = {
      {"1280x720 at 96", 680, 96},   {"1366x768 at 96", 728, 96},   {"1366x768 at 120", 718, 120},
      {"1920x1080 at 144", 1020, 144}, {"1920x1080 at 192", 1000, 192}, {"1280x720 at 192", 640, 192},
  };
  struct Content {
    const char* what;
    int height;     // at 96 DPI
    int footerTop;  // at 96 DPI, 0 for none
    int itemHeight;  // the items stacked down the part that scrolls
  } contents[] = {
      {"names page, six characters", 880, 798, 40},
      {"launcher, six characters", 770, 636, 68},
      {"options page", 720, 638, 56},
      {"help message", 760, 690, 20},
      {"setup page", 520, 412, 64},
  };
  const int frame = 31;  // caption and borders
  for (const Screen& s : screens) {
    for (const Content& c : contents) {
      SCOPED_TRACE(testing::Message() << s.what << ", " << c.what);
      const int content = ui::Scale(c.height, s.dpi);
      const int footerTop = c.footerTop ? ui::Scale(c.footerTop, s.dpi) : 0;
      const int maxClient = s.height - frame;
      const ui::PageView view = ui::ViewFor(content, footerTop, maxClient, 0);
      EXPECT_LE(view.clientHeight, maxClient);
      if (c.footerTop && content > maxClient) {
        const RECT footer = ui::OnScreen({0, footerTop, 10, content}, view);
        EXPECT_EQ(footer.top, view.bodyBottom);
        EXPECT_EQ(footer.bottom, view.clientHeight) << "the footer ends at the bottom of the window";
      }
      const int item = ui::Scale(c.itemHeight, s.dpi);
      for (int top = 0; top + item <= view.footerTop; top += item) {
        const ui::PageView shown = ui::ScrolledTo(view, ui::ScrollToShow(view, top, top + item));
        const RECT at = ui::OnScreen({0, top, 10, top + item}, shown);
        ASSERT_GE(at.top, 0) << "item at " << top;
        ASSERT_LE(at.bottom, shown.bodyBottom) << "item at " << top;
      }
    }
  }
}

// A text's width at ten pixels a letter, the ellipsis too.
int TenEach(const std::wstring& text) { return static_cast<int>(text.size()) * 10; }

TEST(ShortenedLabel, TheNameGivesWayAndTheWordsAroundItStay) {
  const std::wstring longName = L"Bartholomew Featherstonea";  // 25 characters
  struct Case {
    const char* what;
    std::wstring label;
    size_t from, count;
    int available;
    std::wstring drawn;
  } cases[] = {
      {"fits: as it is", L"Ann is playing", 0, 3, 140, L"Ann is playing"},
      {"playing: the name's end gives way", longName + L" is playing", 0, 25, 200,
       L"Bartholo\u2026 is playing"},
      // Regression: the drawing cut the label's end, so "is playing" vanished behind a long name.
      {"play: the words before the name stay", L"\u25B6  Play " + longName, 8, 25, 160, L"\u25B6  Play Barthol\u2026"},
      {"starting: both sides stay", L"Starting " + longName + L"...", 9, 25, 200, L"Starting Barthol\u2026..."},
      {"no space before the ellipsis", L"Ann Marie is playing", 0, 9, 160, L"Ann\u2026 is playing"},
      {"not even one letter fits: as it is, for the drawing to end",
       longName + L" is playing", 0, 25, 100, longName + L" is playing"},
      {"no part to give way: as it is", longName + L" is playing", 0, 0, 200, longName + L" is playing"},
      {"a part past the end: as it is", L"Ann is playing", 40, 3, 50, L"Ann is playing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::ShortenedLabel(c.label, c.from, c.count, c.available, TenEach), c.drawn);
  }
}

}  // namespace
