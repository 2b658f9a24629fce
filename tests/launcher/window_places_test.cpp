// Game windows put back where the player left them and arranged side by side, with the stand-in
// game running for real in and out of the stand-in boxes. On a display of two monitors (the
// two-monitor run of this program) the cases about a second monitor take part as well.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/options_page.h"
#include "launcher/settings_page.h"
#include "launcher/window_arrange.h"
#include "launcher/window_places.h"
#include "launcher/window_scan.h"
#include "shared/box_names.h"
#include "shared/settings.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/support/accessible_reader.h"
#include "tests/ui/window_fixture.h"
#include "ui/dpi.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;

// Registering the environment hands the StandInWorld object to gtest, which runs its setup before
// the first test and its teardown after the last. The constant exists only so the registration
// happens during static initialisation.
const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new StandInWorld);

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Gives the outer rectangle in screen coordinates, frame included. If the call fails, the result
// stays 0,0,0,0.
RECT RectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Writes the text as it is, without checking it, so malformed values reach the loader. An empty
// text passes nullptr, which deletes the key, the same as an older settings file that never had
// one.
void WriteRawPlace(int n, const std::wstring& text) {
  WritePrivateProfileStringW(kWindowPlacesSection, WindowPlaceKey(n).c_str(), text.empty() ? nullptr : text.c_str(),
                             SettingsFilePath().c_str());
}

// Lets asynchronous moves reach the game's window before what it shows is judged.
void Settle() {
  // The condition never holds, so this waits the full 400 ms.
  WaitFor([] { return false; }, 400);
}

// at(0) throws if no monitor is found, rather than reading past the end.
RECT Primary() { return MonitorRects().at(0); }

// Builds the last four fields of a raw value; for example "300,220,300,220,0," + Fields(primary)
// gives the nine fields of a place with no size.
std::wstring Fields(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom);
}

// Character 1 plays outside any box, so its start gets an empty box name; every other character
// gets its own box.
std::wstring GameBox(int n) { return n == 1 ? L"" : BoxName(n); }

class WindowPlacesTest : public testing::Test {
 protected:
  // Clears the key of every character from 1 to kMaxCharacters, so no place noted by an earlier
  // test gets restored in this one.
  void SetUp() override {
    for (int n = 1; n <= kMaxCharacters; ++n) WriteRawPlace(n, L"");
  }
  void TearDown() override { EndEverything(); }

  // The place a test gives: on the primary monitor, never where the stand-in game opens.
  static WindowPlace Chosen(RECT normal, bool maximized = false) {
    WindowPlace place;
    place.normal = normal;
    place.maximized = maximized;
    place.monitor = Primary();
    return place;
  }

  // As a member, it is constructed before SetUp runs and destroyed after TearDown, so it covers
  // everything each test writes.
  ScopedSettingsFile keep;
};

// On the first pass the launcher only sees where the game opened. After the player moves the
// window, the next pass notes the new place. When the game starts again, it opens where it likes
// and the first pass puts it back.
TEST_F(WindowPlacesTest, MovedWindowComesBackAtTheNextStartAndOnlyOnce) {
  TestLauncher launcher(2);
  DWORD game = StartGame(L"VelmoraAccount2");
  launcher.page.MonitorPass(false);
  HWND window = FindGameWindow(game);
  const RECT own = RectOf(window);
  // The place the game chose when it opened is not treated as the player's choice.
  EXPECT_FALSE(LoadWindowPlace(2)) << "where the game put its window is not noted";

  const RECT moved{300, 220, 940, 700};
  // A 640 by 480 size at the moved corner gives exactly the rectangle of moved.
  SetWindowPos(window, nullptr, moved.left, moved.top, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  // The window belongs to another process, so the move may land a little later and is waited for.
  ASSERT_TRUE(WaitFor([&] { return Show(RectOf(window)) == Show(moved); }));
  launcher.page.MonitorPass(false);
  std::optional<WindowPlace> noted = LoadWindowPlace(2);
  ASSERT_TRUE(noted);
  EXPECT_EQ(Show(noted->normal), Show(moved));
  EXPECT_FALSE(noted->maximized);
  EXPECT_EQ(Show(noted->monitor), Show(Primary()));

  EndProcess(game);
  // This pass lets the launcher see the game has ended, so the next start counts as a new first
  // sight.
  launcher.page.MonitorPass(false);
  game = StartGame(L"VelmoraAccount2");
  window = FindGameWindow(game);
  EXPECT_EQ(Show(RectOf(window)), Show(own)) << "the game opens where it likes";
  launcher.page.MonitorPass(false);
  EXPECT_TRUE(WaitFor([&] { return Show(RectOf(window)) == Show(moved); })) << Show(RectOf(window));

  // Put back once per start: the player moving it again is followed, not undone.
  const RECT again{120, 80, 760, 560};
  SetWindowPos(window, nullptr, again.left, again.top, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return Show(RectOf(window)) == Show(again); }));
  launcher.page.MonitorPass(false);
  // Gives a wrong restore time to arrive before the position is checked.
  Settle();
  EXPECT_EQ(Show(RectOf(window)), Show(again));
  noted = LoadWindowPlace(2);
  ASSERT_TRUE(noted);
  EXPECT_EQ(Show(noted->normal), Show(again));
}

TEST_F(WindowPlacesTest, MaximisedWindowComesBackMaximisedOverItsNormalPlace) {
  TestLauncher launcher(2);
  DWORD game = StartGame(L"VelmoraAccount2");
  launcher.page.MonitorPass(false);
  HWND window = FindGameWindow(game);
  const RECT normal{200, 150, 840, 630};
  SetWindowPos(window, nullptr, normal.left, normal.top, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return Show(RectOf(window)) == Show(normal); }));
  // This pass notes the normal place while the window is not maximised. After maximising, the next
  // pass keeps that normal place instead of the maximised bounds.
  launcher.page.MonitorPass(false);
  ShowWindow(window, SW_MAXIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsZoomed(window) != FALSE; }));
  launcher.page.MonitorPass(false);
  const std::optional<WindowPlace> noted = LoadWindowPlace(2);
  ASSERT_TRUE(noted);
  EXPECT_TRUE(noted->maximized);
  EXPECT_EQ(Show(noted->normal), Show(normal));

  EndProcess(game);
  launcher.page.MonitorPass(false);
  game = StartGame(L"VelmoraAccount2");
  window = FindGameWindow(game);
  launcher.page.MonitorPass(false);
  EXPECT_TRUE(WaitFor([&] { return IsZoomed(window) != FALSE; }));
  // Restored by the player, it goes to the normal place it had.
  ShowWindow(window, SW_RESTORE);
  EXPECT_TRUE(WaitFor([&] { return Show(RectOf(window)) == Show(normal); })) << Show(RectOf(window));
}

TEST_F(WindowPlacesTest, GameThatLoadsFirstShowsItsWindowAlreadyInPlace) {
  const WindowPlace place = Chosen(RECT{260, 180, 900, 660});
  SaveWindowPlace(3, place);
  TestLauncher launcher(3);
  const DWORD game = LaunchGame(L"VelmoraAccount3", L"--show-after=2500");
  // Each poll runs one more pass, until character 3's window track reports it is settled.
  ASSERT_TRUE(WaitFor([&] {
    launcher.page.MonitorPass(false);
    return launcher.page.windowTracks[3].settled;
  }));
  HWND window = FindGameWindowOfProcess(game);
  ASSERT_NE(window, nullptr);
  // The window is still hidden, which shows the placement happened before the game made it
  // visible.
  EXPECT_FALSE(IsWindowVisible(window)) << "the game was to load for longer than that";
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_EQ(Show(RectOf(window)), Show(place.normal)) << "in place the moment it shows";
}

TEST_F(WindowPlacesTest, UnusablePlacesAndTheSwitchOffGiveTheGamesOwnPlacement) {
  const RECT primary = Primary();
  // Finds the monitor that reaches furthest right, so the made-up monitor next to it lies beyond
  // every real one.
  RECT rightmost = primary;
  for (const RECT& monitor : MonitorRects()) {
    if (monitor.right > rightmost.right) rightmost = monitor;
  }
  // A monitor right of every one there is: unplugged since the place was noted.
  WindowPlace gone;
  gone.monitor = RECT{rightmost.right, 0, rightmost.right + 1920, 1080};
  gone.normal = RECT{gone.monitor.left + 100, 100, gone.monitor.left + 740, 580};
  // A 640 by 480 window of which only 40 by 80 lies on the primary monitor, far less than half.
  WindowPlace offScreen = Chosen(RECT{primary.left - 600, primary.top - 400, primary.left + 40, primary.top + 80});
  struct Case {
    std::wstring value;
    bool restore;
    const char* why;
  } cases[] = {
      {L"", true, "an older settings file: no place kept"},
      {L"300,220,99999999999999999999,700,0,0,0,1600,1000", true, "huge"},
      {L"-300,-220,-40000,700,0,0,0,1600,1000", true, "negative beyond any screen"},
      {L"left,top,right,bottom,0,0,0,1600,1000", true, "not numbers"},
      {L"300,220,300,220,0," + Fields(primary), true, "a rectangle without size"},
      {FormatWindowPlace(gone), true, "on a monitor that is gone"},
      {FormatWindowPlace(offScreen), true, "mostly off every screen"},
      {FormatWindowPlace(Chosen(RECT{300, 220, 940, 700})), false, "a good place, but the switch is off"},
  };
  // The game is started once. Every case then judges the same window against the place the game
  // gave it.
  const DWORD game = StartGame(L"VelmoraAccount2");
  HWND window = FindGameWindow(game);
  const RECT own = RectOf(window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteRawPlace(2, c.value);
    TestLauncher launcher(2);  // a launcher of its own: each case is the window's first sight
    // The switch is set before the first pass, because that pass is the only chance to restore the
    // window.
    launcher.page.settings.restoreWindowPlaces = c.restore;
    launcher.page.MonitorPass(false);
    Settle();
    EXPECT_EQ(Show(RectOf(window)), Show(own));
  }
}

TEST_F(WindowPlacesTest, FullScreenGameIsLeftAlone) {
  SaveWindowPlace(2, Chosen(RECT{300, 220, 940, 700}));
  TestLauncher launcher(2);
  const DWORD game = StartGame(L"VelmoraAccount2", L"--full-screen");
  HWND window = FindGameWindow(game);
  const RECT own = RectOf(window);
  launcher.page.MonitorPass(false);
  // Arranging also has to leave a full-screen window alone.
  launcher.page.ArrangeGameWindows();
  launcher.page.MonitorPass(false);
  Settle();
  EXPECT_EQ(Show(RectOf(window)), Show(own));
  // The full-screen rectangle must not overwrite the place noted for windowed play.
  const std::optional<WindowPlace> kept = LoadWindowPlace(2);
  ASSERT_TRUE(kept);
  EXPECT_EQ(Show(kept->normal), "300,220,940,700") << "the windowed place stays for the next windowed start";
}

TEST_F(WindowPlacesTest, PlaceOnTheSecondMonitorComesBackThere) {
  const std::vector<RECT> monitors = MonitorRects();
  if (monitors.size() < 2) GTEST_SKIP() << "one monitor on this display";
  WindowPlace place;
  place.monitor = monitors[1];
  // A 640 by 480 window placed 50 and 60 in from the second monitor's top-left corner.
  place.normal = RECT{monitors[1].left + 50, monitors[1].top + 60, monitors[1].left + 690, monitors[1].top + 540};
  SaveWindowPlace(2, place);
  TestLauncher launcher(2);
  const DWORD game = StartGame(L"VelmoraAccount2");
  HWND window = FindGameWindow(game);
  launcher.page.MonitorPass(false);
  EXPECT_TRUE(WaitFor([&] { return Show(RectOf(window)) == Show(place.normal); })) << Show(RectOf(window));
}

TEST_F(WindowPlacesTest, ArrangingTwoFourAndSixGivesTheGrids) {
  const std::vector<RECT> workAreas = MonitorWorkAreas();
  for (int k : {2, 4, 6}) {
    SCOPED_TRACE(k);
    TestLauncher launcher(k);
    UseGuideNames(launcher.page);  // the games' titles in the guide's pictures
    std::vector<HWND> windows;
    // Window n belongs to character n, so the windows are in the same order as the places
    // ArrangeWindows returns.
    for (int n = 1; n <= k; ++n) windows.push_back(FindGameWindow(StartGame(GameBox(n))));
    launcher.page.MonitorPass(false);
    launcher.page.ArrangeGameWindows();

    // The expected places come from the same layout applied to this display's real work areas, so
    // the test holds whatever monitors are present.
    const std::vector<RECT> wanted = ArrangeWindows(workAreas, k);
    ASSERT_EQ(wanted.size(), static_cast<size_t>(k));
    for (int n = 1; n <= k; ++n) {
      SCOPED_TRACE(n);
      EXPECT_TRUE(WaitFor([&] { return Show(RectOf(windows[n - 1])) == Show(wanted[n - 1]); }))
          << Show(RectOf(windows[n - 1]));
      const std::optional<WindowPlace> noted = LoadWindowPlace(n);
      ASSERT_TRUE(noted) << "remembered as if the player had put it there";
      EXPECT_EQ(Show(noted->normal), Show(wanted[n - 1]));
    }
    // One window per monitor while there are monitors enough; else side by side, in quarters,
    // three by two on each.
    if (workAreas.size() >= 2 && k == 2) {
      // With MONITOR_DEFAULTTONULL, a window on no monitor gives null, so two such windows would
      // compare equal and fail here.
      EXPECT_NE(MonitorFromWindow(windows[0], MONITOR_DEFAULTTONULL), MonitorFromWindow(windows[1], MONITOR_DEFAULTTONULL));
    }
    if (workAreas.size() == 1) {
      const RECT& area = workAreas[0];
      const LONG width = area.right - area.left;
      const RECT first = RectOf(windows[0]);
      // The first column runs from the left edge to left + width / columns, so its width is the
      // truncated quotient; for example 1600 wide with 3 columns gives 533.
      EXPECT_EQ(first.right - first.left, width / GridFor(k).columns);
    }
    // Pictures are saved for 2 and 6 windows only.
    if (k != 4) {
      // The games repaint their moved windows on their own threads: the picture waits for them.
      WaitFor([] { return false; }, 1500);
      const ui_testing::Pixels shot = ui_testing::Capture(GetDesktopWindow());
      EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\arranged-" + std::to_wstring(k) +
                                           (workAreas.size() >= 2 ? L"-two-monitors" : L"") + L".png",
                                       shot));
    }
    // Ending the games here means the next count starts with none running.
    EndEverything();
  }
}

// Gives -1 when the focus index points at no button.
int FocusedId(const ui::Page& page) {
  return page.focus >= 0 && page.focus < static_cast<int>(page.buttons.size()) ? page.buttons[page.focus].id : -1;
}

void SavePicture(HWND window, const std::wstring& name) {
  // Invalidating and then painting at once makes the capture show the page as it is now.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\" + name, ui_testing::Capture(window)));
}

// The arrange button as the player reaches it: from the launcher through the names page, read
// by a screen reader, and pressed from the keyboard.
TEST_F(WindowPlacesTest, ArrangeButtonOfTheOptionsPageArrangesThePlayingCharacters) {
  // The accessibility reads need a COM apartment on this thread, which the end of the test
  // releases again.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  TestLauncher launcher(2);
  const HWND first = FindGameWindow(StartGame(L""));
  const HWND second = FindGameWindow(StartGame(L"VelmoraAccount2"));
  launcher.page.MonitorPass(false);

  bool readable = false;
  bool reached = false;
  // Each step pairs a page title with what to do on that page. They run in order: names page,
  // options page, names page again. Steps the timer never reached are left in the list.
  g_pageSteps = {
      {kNamesPageTitle, [](HWND names) { PageOf(names).OnButton(kMoreOptionsButton); }},
      {kOptionsPageTitle,
       [&](HWND options) {
         ui::Page& page = PageOf(options);
         ShowWindow(options, SW_SHOW);
         SetForegroundWindow(options);
         SetFocus(options);
         ui_testing::Pump();
         const ui::UniqueCom<IAccessible> object = testing_support::ClientObject(options);
         if (object) {
           for (const testing_support::ChildRead& child : testing_support::ReadChildren(object.Get())) {
             if (child.name == L"Arrange the game windows now") {
               readable = (child.state & STATE_SYSTEM_UNAVAILABLE) == 0 && child.role == ROLE_SYSTEM_PUSHBUTTON;
             }
           }
         }
         // At most 20 presses of Tab, stopping as soon as the arrange button has focus.
         for (int i = 0; i < 20 && FocusedId(page) != kArrangeButton; ++i) SendMessageW(options, WM_KEYDOWN, VK_TAB, 0);
         reached = FocusedId(page) == kArrangeButton;
         SavePicture(options, L"options-page-96dpi.png");
         // Return presses the focused button, which starts the arranging checked after the page
         // closes.
         SendMessageW(options, WM_KEYDOWN, VK_RETURN, 0);

         RECT window{}, client{};
         GetWindowRect(options, &window);
         GetClientRect(options, &client);
         // The frame sizes are the window size minus the client size. The suggested rectangle
         // keeps the same frame around a client area scaled for 144 dpi.
         const int frame = (window.right - window.left) - client.right;
         const int frameHeight = (window.bottom - window.top) - client.bottom;
         const RECT suggested{20, 20, 20 + frame + ui::Scale(client.right, 144),
                              20 + frameHeight + ui::Scale(client.bottom, 144)};
         // WM_DPICHANGED carries the new dpi in both words of wParam and a pointer to the
         // suggested rectangle in lParam.
         SendMessageW(options, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
         EXPECT_EQ(page.dpi, 144);
         SavePicture(options, L"options-page-144dpi.png");
         // Cancelling returns to the names page, where the last step cancels too and OpenNamesPage
         // returns.
         page.OnButton(kOptionsCancelButton);
       }},
      {kNamesPageTitle, [](HWND names) { PageOf(names).OnButton(kCancelButton); }},
  };
  // A timer with no window delivers its callback through the message loop that runs inside
  // OpenNamesPage, every 100 ms.
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, RunPageSteps);
  launcher.page.OpenNamesPage();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_pageSteps.empty());
  EXPECT_TRUE(readable) << "a reader finds the button, available, as a push button";
  EXPECT_TRUE(reached) << "Tab reaches the button";

  // The first window is character 1's, started outside any box, so it gets the first place.
  const std::vector<RECT> wanted = ArrangeWindows(MonitorWorkAreas(), 2);
  ASSERT_EQ(wanted.size(), 2u);
  EXPECT_TRUE(WaitFor([&] { return Show(RectOf(first)) == Show(wanted[0]); })) << Show(RectOf(first));
  EXPECT_TRUE(WaitFor([&] { return Show(RectOf(second)) == Show(wanted[1]); })) << Show(RectOf(second));
  CoUninitialize();
}

}  // namespace
