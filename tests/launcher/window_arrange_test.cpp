// The layout of "Arrange the game windows now" and the rules of remembered places, on chosen
// rectangles and texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/window_arrange.h"
#include "launcher/window_place_rules.h"

using namespace launcher;  // the launcher's code under test

namespace {

// Turns a rectangle into "left,top,right,bottom" text, so a failing comparison prints readable
// numbers and whole lists can be compared as strings; for example {0, 0, 1600, 960} becomes
// "0,0,1600,960".
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Keeps the order of the rectangles, so the comparison with a case's expected strings checks both
// the count and which window gets which place.
std::vector<std::string> Show(const std::vector<RECT>& rects) {
  std::vector<std::string> shown;
  for (const RECT& r : rects) shown.push_back(Show(r));
  return shown;
}

// Uses strict comparisons because RECT's right and bottom edges are exclusive: two places that
// only share an edge, like "0,0,800,960" and "800,0,1600,960", do not count as overlapping.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// With 3 columns the expected edges fall at left + width * i / columns, truncated: 1600 / 3 gives
// 533 and 3200 / 3 gives 1066, so the last column is 534 wide and the row still ends at 1600.
const RECT kLeft{0, 0, 1600, 960};        // a work area with a taskbar of 40 below
// Starts where kLeft ends, so the two monitors touch without overlapping, and it is 40 taller than
// kLeft.
const RECT kRight{1600, 0, 3200, 1000};   // a second monitor to the right, no taskbar
// An odd width of 1367 checks rounding on negative coordinates: -1367 + 1367 / 2 = -684, so the
// halves are 683 and 684 wide.
const RECT kOdd{-1367, 100, 0, 868};      // left of the primary, odd size

TEST(ArrangeWindows, GivesTheGridForEachCount) {
  // The work areas come in any order, and the expected places are listed in the order the windows
  // receive them.
  struct Case {
    std::vector<RECT> workAreas;
    int count;
    std::vector<std::string> places;
    const char* why;
  } cases[] = {
      {{kLeft}, 1, {"0,0,1600,960"}, "one window takes the whole work area"},
      {{kLeft}, 2, {"0,0,800,960", "800,0,1600,960"}, "two side by side"},
      {{kLeft}, 3, {"0,0,800,480", "800,0,1600,480", "0,480,800,960"}, "three in quarters, one left empty"},
      {{kLeft}, 4, {"0,0,800,480", "800,0,1600,480", "0,480,800,960", "800,480,1600,960"}, "four in quarters"},
      {{kLeft},
       5,
       {"0,0,533,480", "533,0,1066,480", "1066,0,1600,480", "0,480,533,960", "533,480,1066,960"},
       "five in three by two"},
      {{kLeft},
       6,
       {"0,0,533,480", "533,0,1066,480", "1066,0,1600,480", "0,480,533,960", "533,480,1066,960",
        "1066,480,1600,960"},
       "six in three by two, the rounding shared out without a gap"},
      {{kLeft, kRight}, 2, {"0,0,1600,960", "1600,0,3200,1000"}, "one per monitor while there are enough"},
      {{kRight, kLeft}, 2, {"0,0,1600,960", "1600,0,3200,1000"}, "monitors taken from the left, whatever order"},
      {{kLeft, kRight}, 1, {"0,0,1600,960"}, "fewer windows than monitors leaves the right one empty"},
      {{kLeft, kRight},
       4,
       {"0,0,800,960", "800,0,1600,960", "1600,0,2400,1000", "2400,0,3200,1000"},
       "four on two monitors: two side by side on each"},
      {{kLeft, kRight},
       5,
       {"0,0,800,480", "800,0,1600,480", "0,480,800,960", "1600,0,2400,1000", "2400,0,3200,1000"},
       "five on two: the left one takes the extra window"},
      {{kLeft, kRight},
       6,
       {"0,0,800,480", "800,0,1600,480", "0,480,800,960", "1600,0,2400,500", "2400,0,3200,500",
        "1600,500,2400,1000"},
       "six on two: three in quarters on each"},
      {{kOdd}, 2, {"-1367,100,-684,868", "-684,100,0,868"}, "negative coordinates left of the primary"},
      {{}, 2, {}, "no monitor: nothing to place"},
      {{kLeft}, 0, {}, "no window"},
      {{RECT{0, 0, 0, 0}, kRight}, 1, {"1600,0,3200,1000"}, "an empty work area is skipped"},
  };
  // Besides the exact places, every pair is checked for overlap, so a rounding error between cells
  // or monitors also fails on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<RECT> places = ArrangeWindows(c.workAreas, c.count);
    EXPECT_EQ(Show(places), c.places);
    // Each unordered pair is checked once, which is 15 pairs for six places; the indexes are
    // printed when a pair overlaps.
    for (size_t i = 0; i < places.size(); ++i) {
      for (size_t j = i + 1; j < places.size(); ++j) EXPECT_FALSE(Overlap(places[i], places[j])) << i << " " << j;
    }
  }
}

// The grid always has at least as many cells as windows: 3 gets 2 by 2 with one cell empty, and 7
// grows to 3 by 3.
TEST(GridFor, FollowsTheCounts) {
  struct Case {
    int count, columns, rows;
  } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {6, 3, 2}, {7, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(GridFor(c.count).columns, c.columns);
    EXPECT_EQ(GridFor(c.count).rows, c.rows);
  }
}

// An accepted value is nine comma-separated integers: the normal rectangle, a maximised flag of 0
// or 1, then the monitor rectangle. Anything else is refused, including signs, spaces, overflow,
// coordinates out of range and rectangles with no size.
TEST(ParseWindowPlace, TakesOnlyWhatFormatWrites) {
  struct Case {
    std::wstring text;
    bool accepted;
    const char* why;
  } cases[] = {
      {L"100,120,740,600,0,0,0,1600,1000", true, "a plain place"},
      {L"-1200,-30,-400,500,1,-1920,0,0,1080", true, "a monitor left of the primary"},
      {L"100,120,740,600,1,0,0,1600,1000", true, "maximised"},
      {L"", false, "older settings file: no value"},
      {L"100,120,740,600,0,0,0,1600", false, "a field missing"},
      {L"100,120,740,600,0,0,0,1600,1000,5", false, "a field too many"},
      {L"100,120,740,600,0,0,0,1600,1000,", false, "a trailing comma"},
      {L"100,,740,600,0,0,0,1600,1000", false, "an empty field"},
      {L"100,120,740,600,2,0,0,1600,1000", false, "maximised neither 0 nor 1"},
      {L"100,abc,740,600,0,0,0,1600,1000", false, "not a number"},
      {L"100,12x,740,600,0,0,0,1600,1000", false, "a number with letters behind"},
      {L" 100,120,740,600,0,0,0,1600,1000", false, "a space inside the value"},
      {L"+100,120,740,600,0,0,0,1600,1000", false, "a plus sign"},
      {L"--100,120,740,600,0,0,0,1600,1000", false, "two minus signs"},
      {L"-,120,740,600,0,0,0,1600,1000", false, "a minus alone"},
      {L"100,120,99999999999999999999,600,0,0,0,1600,1000", false, "huge: would overflow"},
      {L"100,120,40000,600,0,0,0,1600,1000", false, "beyond any window coordinate"},
      {L"100,120,100,600,0,0,0,1600,1000", false, "zero width"},
      {L"100,600,740,600,0,0,0,1600,1000", false, "zero height"},
      {L"740,120,100,600,0,0,0,1600,1000", false, "negative width"},
      {L"100,120,740,600,0,0,0,0,0", false, "a monitor without size"},
      {L"100\uff0c120,740,600,0,0,0,1600,1000", false, "a full-width comma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::optional<WindowPlace> place = ParseWindowPlace(c.text);
    EXPECT_EQ(place.has_value(), c.accepted);
    // Only accepted texts are written back, and they must come back unchanged, so each place has
    // exactly one text form.
    if (place) {
      EXPECT_EQ(FormatWindowPlace(*place), c.text) << "the same text is written back";
    }
  }
}

// A place fits only when a monitor with exactly the rectangle it noted is still there, and at
// least half of the window is on screen. The 1200-wide window at 1000 has 600 of its width on the
// 1600-wide monitor, exactly half, so it fits; starting at 1100 only 500 is on screen, so it does
// not.
TEST(PlaceFitsMonitors, NeedsItsMonitorAndMostOfTheWindowOnScreen) {
  const RECT one{0, 0, 1600, 1000};
  const RECT two{1600, 0, 3200, 1000};
  struct Case {
    RECT normal;
    RECT monitor;
    std::vector<RECT> monitors;
    bool fits;
    const char* why;
  } cases[] = {
      {{100, 100, 740, 580}, one, {one}, true, "inside its monitor"},
      {{1700, 100, 2340, 580}, two, {one, two}, true, "on the second monitor, still there"},
      {{1700, 100, 2340, 580}, two, {one}, false, "its monitor is gone"},
      {{100, 100, 740, 580}, RECT{0, 0, 1920, 1080}, {one}, false, "its monitor changed its size"},
      {{1400, 100, 2000, 580}, one, {one, two}, true, "across two monitors, all of it on screen"},
      {{1000, 100, 2200, 580}, one, {one}, true, "exactly half off the screen"},
      {{1100, 100, 2300, 580}, one, {one}, false, "mostly off to the right"},
      {{-500, -400, 140, 80}, one, {one}, false, "mostly off above and to the left"},
      {{100, 900, 740, 1500}, one, {one}, false, "mostly below the screen"},
      {{100, 100, 740, 580}, one, {}, false, "no monitor at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The maximised flag keeps its default value, because only the normal rectangle and the
    // monitor matter here.
    WindowPlace place;
    place.normal = c.normal;
    place.monitor = c.monitor;
    EXPECT_EQ(PlaceFitsMonitors(place, c.monitors), c.fits);
  }
}

TEST(WithKnownNormal, KeepsTheNormalPlaceWhenTheSystemGaveTheMaximisedOne) {
  const RECT monitor{0, 0, 1600, 1000};
  const RECT other{1600, 0, 3200, 1000};
  // This is 4 past every edge of the monitor, the bounds a framed window has when it is maximised.
  const RECT maximisedBounds{-4, -4, 1604, 1004};
  const RECT normal{200, 150, 840, 630};
  // Each case gives the place read now and the place noted before, and the normal rectangle
  // expected in the result.
  struct Case {
    WindowPlace now;
    std::optional<WindowPlace> before;
    RECT normal;
    const char* why;
  } cases[] = {
      {{maximisedBounds, true, monitor}, WindowPlace{normal, false, monitor}, normal,
       "maximised rectangle given as the normal one: the one before is kept"},
      {{maximisedBounds, true, monitor}, WindowPlace{normal, true, monitor}, normal,
       "already maximised before: its kept normal place stays"},
      {{maximisedBounds, true, monitor}, std::nullopt, maximisedBounds, "nothing noted before: as it is"},
      {{maximisedBounds, true, monitor}, WindowPlace{RECT{1700, 100, 2340, 580}, false, other}, maximisedBounds,
       "noted before on another monitor: as it is"},
      {{normal, true, monitor}, WindowPlace{RECT{10, 10, 650, 490}, false, monitor}, normal,
       "the system told the normal place: used"},
      {{maximisedBounds, false, monitor}, WindowPlace{normal, false, monitor}, maximisedBounds,
       "not maximised: a window as big as the screen is the player's choice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The earlier normal place is used only when the window is maximised now, it was on the same
    // monitor before, and its normal rectangle now is the maximised bounds.
    const WindowPlace result = WithKnownNormal(c.now, c.before);
    EXPECT_EQ(Show(result.normal), Show(c.normal));
    // Only the normal rectangle can change. The maximised flag always comes from the place read
    // now.
    EXPECT_EQ(result.maximized, c.now.maximized);
  }
}

// A window is full screen only when it has no frame, meaning WS_POPUP without WS_THICKFRAME, and
// it covers the whole monitor. Reaching past the edges, like -8 to 1608, still counts, but
// stopping at 960 out of 1000 does not.
TEST(IsFullScreenWindow, OnlyAFramelessWindowCoveringItsMonitor) {
  const RECT monitor{0, 0, 1600, 1000};
  struct Case {
    LONG_PTR style;
    RECT window;
    bool fullScreen;
    const char* why;
  } cases[] = {
      {WS_POPUP | WS_VISIBLE, monitor, true, "borderless, exactly the monitor"},
      {WS_POPUP | WS_VISIBLE, RECT{-8, -8, 1608, 1008}, true, "borderless, a little beyond"},
      {WS_POPUP | WS_VISIBLE, RECT{0, 0, 1600, 960}, false, "borderless but short of the monitor"},
      {WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, RECT{-8, -8, 1608, 1008}, false, "maximised with a frame"},
      {WS_POPUP | WS_THICKFRAME, monitor, false, "a sizing frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsFullScreenWindow(c.style, c.window, monitor), c.fullScreen);
  }
}

}  // namespace
