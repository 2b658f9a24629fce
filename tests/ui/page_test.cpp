// The page window: creation, layout, focus, keyboard, mouse, modal loop and DPI changes, with
// real windows on the test display.
#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/window_fixture.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/gdi.h"

namespace {

using ui_testing::AddButtonRow;
using ui_testing::Centre;
using ui_testing::SamplePage;

// Fixture for the page tests. SetUp registers the page window class once per process. Every page
// made by MakePage is kept in pages_, so pages outlive the test body and are destroyed together in
// TearDown.
class PageTest : public testing::Test {
 protected:
  void SetUp() override { ui_testing::RegisterPageClassOnce(); }
  void TearDown() override {
    for (auto& page : pages_) {
      // A test may already have closed a page with Escape, WM_CLOSE or DestroyWindow, so only
      // windows that are still alive are destroyed here.
      if (IsWindow(page->hwnd)) DestroyWindow(page->hwnd);
    }
    ui_testing::Pump();
  }

  // A created (hidden) page with buttons enabled as given, wanting the given client height.
  SamplePage& MakePage(std::vector<bool> enabled = {true, true, true}, int height = 0) {
    // The layout callback captures enabled and height by value, so it stays valid after MakePage
    // returns. It adds one button per flag and returns height. A height of 0 keeps the 400x200
    // client that Create was given.
    auto page = std::make_unique<SamplePage>();
    page->layout = [enabled, height](SamplePage& p, int) {
      AddButtonRow(p, enabled);
      return height;
    };
    // This is EXPECT rather than ASSERT, so a failed Create still stores the page and the test
    // goes on to report its own failures.
    EXPECT_TRUE(page->Create(L"Sample", 400, 200, nullptr, false, nullptr));
    pages_.push_back(std::move(page));
    // The reference stays valid while pages_ grows, because the vector moves only the unique_ptrs
    // and never the pages themselves.
    return *pages_.back();
  }

  // A client rect always starts at 0,0, so its right and bottom are the width and height.
  static SIZE ClientSize(HWND window) {
    RECT rect = {};
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
  }
  // Takes the monitor nearest the window. rcWork is that monitor's area without the taskbar and
  // docked bars.
  static RECT WorkArea(HWND window) {
    MONITORINFO info = {sizeof info};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
  }

  std::vector<std::unique_ptr<SamplePage>> pages_;
};

// Buttons {false, true} with a wanted height of 150. The test expects a hidden window of the page
// class whose user data holds the page and whose procedure is ui::PageWindowProc. The frame has a
// caption and a minimise box but no sizing border. The DPI is 96, there is one layout at width
// 400, the client is 400x150, and the focus is on button 1 because button 0 is disabled.
TEST_F(PageTest, CreateMakesAHiddenLaidOutPageWindow) {
  SamplePage& page = MakePage({false, true}, 150);
  ASSERT_TRUE(IsWindow(page.hwnd));
  EXPECT_FALSE(IsWindowVisible(page.hwnd));
  wchar_t className[64] = {};
  GetClassNameW(page.hwnd, className, 64);
  EXPECT_STREQ(className, L"VelmoraDodududiPage");
  EXPECT_EQ(GetWindowLongPtrW(page.hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&page));
  EXPECT_EQ(GetWindowLongPtrW(page.hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ui::PageWindowProc));
  const LONG style = GetWindowLongW(page.hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(page.dpi, 96);
  ASSERT_EQ(page.layoutWidths.size(), 1u);
  EXPECT_EQ(page.layoutWidths[0], 400);
  EXPECT_EQ(page.layoutWidth, 400);
  EXPECT_EQ(ClientSize(page.hwnd).cx, 400);
  EXPECT_EQ(ClientSize(page.hwnd).cy, 150);
  EXPECT_EQ(page.focus, 1) << "the first enabled button takes the focus";

  // Without an owner the window is centred on the work area; the layout then kept its top.
  RECT window = {}, frame = {0, 0, 400, 200};
  GetWindowRect(page.hwnd, &window);
  // The expected position comes from the outer frame of the requested 400x200 client, not the 150
  // that the layout asked for. So centring uses the size given to Create.
  AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0);
  const RECT work = WorkArea(page.hwnd);
  // Integer halving, for example: a 1920-wide work area and a 416-wide frame give left = (1920 -
  // 416) / 2 = 752.
  EXPECT_EQ(window.left, work.left + (work.right - work.left - (frame.right - frame.left)) / 2);
  EXPECT_EQ(window.top, work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2);
}

// The owner is moved to 100,80 at 700x500. The owned page must be centred on the owner's window
// rect, be resizable because it was created with true, and return the given icon for both big and
// small icon queries.
TEST_F(PageTest, CreateCentresOnTheOwnerAndSetsTheIcon) {
  SamplePage& owner = MakePage();
  SetWindowPos(owner.hwnd, nullptr, 100, 80, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  // This page lives on the stack, outside pages_, so the test destroys its window itself at the
  // end.
  SamplePage page;
  page.layout = [](SamplePage&, int) { return 0; };
  HICON icon = ui::LoadAppIcon(false);
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(page.Create(L"Owned", 300, 100, owner.hwnd, true, icon));
  RECT window = {};
  GetWindowRect(page.hwnd, &window);
  // For a 316-wide page: left = 100 + (700 - 316) / 2 = 292.
  EXPECT_EQ(window.left, 100 + (700 - (window.right - window.left)) / 2);
  EXPECT_EQ(window.top, 80 + (500 - (window.bottom - window.top)) / 2);
  EXPECT_EQ(GetWindow(page.hwnd, GW_OWNER), owner.hwnd);
  EXPECT_TRUE(GetWindowLongW(page.hwnd, GWL_STYLE) & WS_THICKFRAME) << "resizable";
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(page.hwnd, WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(page.hwnd, WM_GETICON, ICON_SMALL, 0)), icon);
  DestroyWindow(page.hwnd);
}

// With no window yet, Relayout runs no layout and the focus keeps -1, the value for no focus.
TEST_F(PageTest, RelayoutBeforeCreateDoesNothing) {
  SamplePage page;
  page.Relayout();
  EXPECT_TRUE(page.layoutWidths.empty());
  EXPECT_EQ(page.focus, -1);
}

// A layout that returns 0 leaves the client at the 200 from Create, both at creation and on a
// later Relayout.
TEST_F(PageTest, LayoutReturningZeroKeepsTheClientHeight) {
  SamplePage& page = MakePage({true}, 0);
  EXPECT_EQ(ClientSize(page.hwnd).cy, 200);
  page.Relayout();
  EXPECT_EQ(ClientSize(page.hwnd).cy, 200);
}

TEST_F(PageTest, SetClientHeightKeepsTheWindowInsideTheWorkArea) {
  SamplePage& page = MakePage();
  const RECT work = WorkArea(page.hwnd);
  RECT before = {};
  GetWindowRect(page.hwnd, &before);
  // Outer height minus client height: the caption and borders that SetClientHeight must add on top
  // of the client.
  const int frame = (before.bottom - before.top) - ClientSize(page.hwnd).cy;
  // For example, with work.bottom 1040 and frame 31, the second case expects top = 1040 - 400 - 31
  // = 609. That puts the window's bottom exactly on the work area's bottom.
  struct Case {
    const char* what;
    int top;
    int height;
    int expectedTop;
  } cases[] = {
      {"fits: top and left kept", work.top + 100, 300, work.top + 100},
      {"would pass the bottom: moved up", work.bottom - 200, 400, work.bottom - 400 - frame},
      {"taller than the work area: top at the work area's top", work.top + 50,
       static_cast<int>(work.bottom - work.top) + 300, work.top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the original size at left work.left + 30, so the cases do not affect
    // one another.
    SetWindowPos(page.hwnd, nullptr, work.left + 30, c.top, before.right - before.left, before.bottom - before.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    page.SetClientHeight(c.height);
    RECT after = {};
    GetWindowRect(page.hwnd, &after);
    // Windows (and Wine) cap a window's size near the screen's, so only a fitting height is exact.
    if (c.height < work.bottom - work.top - frame) {
      EXPECT_EQ(ClientSize(page.hwnd).cy, c.height);
    }
    // Only the top and the height may change; the left and the width are checked to stay as they
    // were.
    EXPECT_EQ(after.top, c.expectedTop);
    EXPECT_EQ(after.left, work.left + 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
  }
}

TEST_F(PageTest, RelayoutRebuildsTheListsAndRepairsTheFocus) {
  std::vector<bool> enabled = {true, true, true};
  SamplePage& page = MakePage();
  // This replaces the layout that MakePage installed. Capturing enabled by reference lets each
  // case change the buttons that the next Relayout builds.
  page.layout = [&enabled](SamplePage& p, int) {
    AddButtonRow(p, enabled);
    p.texts.push_back({L"text"});
    return 0;
  };
  // A non-empty banner that the layout never sets. It reads right 0 after Relayout, so Relayout
  // resets the banner before calling the layout.
  page.banner = {0, 0, 10, 10};
  struct Case {
    const char* what;
    std::vector<bool> enabled;
    int focusBefore;
    int focusAfter;
  } cases[] = {
      {"in range stays", {true, true, true}, 2, 2},
      {"in range stays even when disabled", {true, true, false}, 2, 2},
      {"out of range goes to the first enabled", {false, true}, 2, 1},
      {"none yet goes to the first enabled", {false, false, true}, -1, 2},
      {"no enabled button leaves no focus", {false, false}, 2, -1},
  };
  // The expected focus rules: an index in range is kept even when that button is disabled. An
  // index out of range, or -1, moves to the first enabled button. With no enabled button the focus
  // becomes -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enabled = c.enabled;
    page.focus = c.focusBefore;
    page.Relayout();
    EXPECT_EQ(page.focus, c.focusAfter);
    EXPECT_EQ(page.buttons.size(), c.enabled.size()) << "lists are emptied before Layout";
    // The layout pushes exactly one text each time, so a size of 1 shows the list is emptied, not
    // appended to.
    EXPECT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.banner.right, 0);
  }
}

// lParam 1 is a repeat count of one. SendMessageW returns only after the page has handled the key,
// so its effect can be checked at once.
void Key(HWND window, WPARAM key) { SendMessageW(window, WM_KEYDOWN, key, 1); }

// Changes only this thread's keyboard state table, so Shift reads as held without a real key
// press. 0x80 is the high bit that marks a key as down.
void SetShift(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Buttons {true, false, true, true}. Tab moves forward over enabled buttons and wraps; Shift+Tab
// moves back. Left and Up act as backward steps, Right and Down as forward steps. Every key must
// return 0.
TEST_F(PageTest, KeysMoveTheFocusAndActivateButtons) {
  SamplePage& page = MakePage({true, false, true, true});
  struct Step {
    WPARAM key;
    bool shift;
    int focus;
  };
  const Step steps[] = {
      {VK_TAB, false, 2},  {VK_TAB, false, 3}, {VK_TAB, false, 0},  // wraps, skips the disabled one
      {VK_TAB, true, 3},   {VK_TAB, true, 2},  {VK_TAB, true, 0},   // and back
      {VK_LEFT, false, 3}, {VK_UP, false, 2},  {VK_RIGHT, false, 3}, {VK_DOWN, false, 0},
  };
  ASSERT_EQ(page.focus, 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.key << (s.shift ? " with shift" : ""));
    SetShift(s.shift);
    // A result of 0 tells the sender the key was handled.
    EXPECT_EQ(SendMessageW(page.hwnd, WM_KEYDOWN, s.key, 1), 0);
    EXPECT_EQ(page.focus, s.focus);
  }
  // Clears Shift so later keys and later tests do not see it held.
  SetShift(false);

  // The last step left the focus on 0, so Return activates id 100. Tab then moves to 2 and Space
  // activates id 102, because the ids are 100 plus the index.
  Key(page.hwnd, VK_RETURN);
  Key(page.hwnd, VK_TAB);
  Key(page.hwnd, VK_SPACE);
  EXPECT_EQ(page.activated, (std::vector<int>{100, 102}));

  // A focus left on a button that became disabled activates nothing.
  page.focus = 1;
  Key(page.hwnd, VK_RETURN);
  Key(page.hwnd, VK_SPACE);
  EXPECT_EQ(page.activated.size(), 2u);

  // Escape destroys the window. TearDown's IsWindow check then skips it.
  Key(page.hwnd, VK_ESCAPE);
  EXPECT_FALSE(IsWindow(page.hwnd)) << "Escape closes the page";
}

// With no enabled button the focus stays -1, no key moves it or activates anything, and the window
// stays open.
TEST_F(PageTest, WithoutEnabledButtonsKeysDoNothing) {
  SamplePage& page = MakePage({false, false});
  EXPECT_EQ(page.focus, -1);
  Key(page.hwnd, VK_TAB);
  Key(page.hwnd, VK_RIGHT);
  EXPECT_EQ(page.focus, -1);
  Key(page.hwnd, VK_RETURN);
  Key(page.hwnd, VK_SPACE);
  EXPECT_TRUE(page.activated.empty());
  EXPECT_TRUE(IsWindow(page.hwnd));
}

// The expected rules: a release activates only over the button that was pressed. Moving off and
// back again keeps the press. A disabled button neither hovers nor presses. A mouse-leave clears
// both hover and press.
TEST_F(PageTest, MouseActivatesOnlyAReleaseOverThePressedButton) {
  enum Action { Down, Up, Move, Leave };
  struct Step {
    Action action;
    int button;  // index, or -1 for a point off every button
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> activated;
    // The hover and pressed indices expected after the last step, with -1 meaning none.
    int hover, pressed;
  } cases[] = {
      {"click", {{Move, 1}, {Down, 1}, {Up, 1}}, {101}, 1, -1},
      {"press, move off, release elsewhere", {{Down, 0}, {Move, -1}, {Up, -1}}, {}, -1, -1},
      {"press, move off, move back, release", {{Down, 0}, {Move, -1}, {Move, 0}, {Up, 0}}, {100}, 0, -1},
      {"release over another button", {{Down, 0}, {Move, 1}, {Up, 1}}, {}, 1, -1},
      {"disabled button neither hovers nor presses", {{Move, 2}, {Down, 2}, {Up, 2}}, {}, -1, -1},
      {"leaving clears hover and pressed", {{Move, 0}, {Down, 0}, {Leave, 0}}, {}, -1, -1},
      {"a release after leaving activates nothing", {{Down, 0}, {Leave, 0}, {Up, 0}}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh page with buttons {true, true, false}, so no hover or press carries
    // over from an earlier case.
    SamplePage& page = MakePage({true, true, false});
    for (const Step& s : c.steps) {
      // POINT{5, 190} stands for a point on no button.
      const POINT p = s.button >= 0 ? Centre(page.buttons[s.button].rect) : POINT{5, 190};
      const LPARAM at = MAKELPARAM(p.x, p.y);
      switch (s.action) {
        case Down: SendMessageW(page.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at); break;
        case Up: SendMessageW(page.hwnd, WM_LBUTTONUP, 0, at); break;
        case Move: SendMessageW(page.hwnd, WM_MOUSEMOVE, 0, at); break;
        case Leave: SendMessageW(page.hwnd, WM_MOUSELEAVE, 0, 0); break;
      }
      // Capture is only expected for a press on an enabled button.
      if (s.action == Down && s.button >= 0 && page.buttons[s.button].enabled) {
        EXPECT_EQ(GetCapture(), page.hwnd) << "a press captures the mouse";
      }
    }
    EXPECT_EQ(page.activated, c.activated);
    EXPECT_EQ(page.hover, c.hover);
    EXPECT_EQ(page.pressed, c.pressed);
    if (!c.activated.empty()) {
      // The ids are 100 plus the index, so subtracting 100 gives the index of the clicked button.
      EXPECT_EQ(page.focus, c.activated[0] - 100) << "a clicked button takes the focus";
    }
    if (c.steps.back().action == Up) {
      EXPECT_NE(GetCapture(), page.hwnd) << "a release frees the mouse";
    }
    // The page stays in pages_, but TearDown's IsWindow check skips its dead window.
    DestroyWindow(page.hwnd);
  }
}

// HitTest finds a button whether it is enabled or not, and returns -1 elsewhere. The rect's left
// and top edges count as inside; the right edge does not.
TEST_F(PageTest, HitTestFindsButtonsEnabledOrNot) {
  SamplePage& page = MakePage({true, false});
  EXPECT_EQ(page.HitTest(Centre(page.buttons[0].rect)), 0);
  EXPECT_EQ(page.HitTest(Centre(page.buttons[1].rect)), 1);
  EXPECT_EQ(page.HitTest({page.buttons[0].rect.left, page.buttons[0].rect.top}), 0);
  EXPECT_EQ(page.HitTest({page.buttons[0].rect.right, page.buttons[0].rect.top}), -1);
  EXPECT_EQ(page.HitTest({1, 1}), -1);
}

TEST_F(PageTest, MessagesWithFixedAnswers) {
  SamplePage& page = MakePage();
  // A result of 1 marks the background as erased.
  EXPECT_EQ(SendMessageW(page.hwnd, WM_ERASEBKGND, 0, 0), 1) << "painting covers the background itself";
  // Expects 1, meaning the cursor was set, for a move over the client area.
  EXPECT_EQ(SendMessageW(page.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(page.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  const UINT_PTR timerId = 77;
  // An unused timer id only has to pass without effect; the WM_CLOSE that follows then still
  // works.
  SendMessageW(page.hwnd, WM_TIMER, timerId, 0);
  SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(page.hwnd)) << "closing destroys the window";
}

// An OnMessage override that claims only WM_CLOSE. Its 42 goes back to the sender and the page's
// own close does not run, so the window survives. For other messages handled stays false and the
// 42 is not used.
TEST_F(PageTest, OnMessageThatHandlesAMessageStopsTheToolkit) {
  struct Swallowing : SamplePage {
    LRESULT OnMessage(UINT message, WPARAM, LPARAM, bool* handled) override {
      *handled = message == WM_CLOSE;
      return 42;
    }
  } page;
  page.layout = [](SamplePage&, int) { return 0; };
  ASSERT_TRUE(page.Create(L"Swallowing", 200, 100, nullptr, false, nullptr));
  EXPECT_EQ(SendMessageW(page.hwnd, WM_CLOSE, 0, 0), 42);
  EXPECT_TRUE(IsWindow(page.hwnd));
  DestroyWindow(page.hwnd);
}

// A page with an edit field as its child, shown by the caller.
HWND AddEditField(const SamplePage& page) {
  // A visible, bordered child edit at 10,100, size 200x24. As a child of the page window it is
  // destroyed together with the page.
  return CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 100, 200, 24, page.hwnd, nullptr,
                         ui::AppInstance(), nullptr);
}

// The keys are posted to the child edit before RunModal, so the modal loop handles them. 'A' stays
// in the edit. Return and Escape are handed to the page: Return presses the focused button 100,
// and Escape closes the page, which ends the loop.
TEST_F(PageTest, ModalLoopHandsEnterAndEscapeFromAChildFieldToThePage) {
  SamplePage& owner = MakePage();
  // SW_SHOWNA shows the owner without activating it.
  ShowWindow(owner.hwnd, SW_SHOWNA);
  SamplePage& page = MakePage({true});
  HWND edit = AddEditField(page);
  ASSERT_NE(edit, nullptr);
  bool ownerDisabledWhileUp = false;
  // onKey runs for each key the page sees, so it records whether the owner was disabled while the
  // modal page was up.
  page.onKey = [&](WPARAM) { ownerDisabledWhileUp = !IsWindowEnabled(owner.hwnd); };
  PostMessageW(edit, WM_KEYDOWN, 'A', 1);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);  // reaches the page, which closes
  page.RunModal(owner.hwnd);
  EXPECT_FALSE(IsWindow(page.hwnd));
  EXPECT_EQ(page.keysSeen, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE}));
  EXPECT_EQ(page.activated, (std::vector<int>{100})) << "Enter pressed the focused button";
  EXPECT_TRUE(ownerDisabledWhileUp);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

// Regression: a modal page closing over an owner that an outer modal page had disabled
// enabled it again, so the owner took clicks behind the outer page.
TEST_F(PageTest, ModalPageOverADisabledOwnerLeavesItDisabled) {
  // Nested modal loops: outer's F2 handler runs inner's modal loop inside outer's loop. The owner
  // must stay disabled after the inner loop returns, because the outer loop disabled it and is
  // still running.
  SamplePage& owner = MakePage();
  ShowWindow(owner.hwnd, SW_SHOWNA);
  SamplePage& outer = MakePage({true});
  SamplePage& inner = MakePage({true});
  bool disabledWhileInnerUp = false;
  bool disabledAfterInner = false;
  inner.onKey = [&](WPARAM) { disabledWhileInnerUp = !IsWindowEnabled(owner.hwnd); };
  outer.onKey = [&](WPARAM key) {
    if (key != VK_F2) return;
    // Posted before inner.RunModal, so the inner loop finds it waiting and closes the inner page
    // at once.
    PostMessageW(inner.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);  // closes the inner page at once
    inner.RunModal(owner.hwnd);
    disabledAfterInner = !IsWindowEnabled(owner.hwnd);
    // Queued so the outer loop ends after the handler returns.
    PostMessageW(outer.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  PostMessageW(outer.hwnd, WM_KEYDOWN, VK_F2, 0);
  outer.RunModal(owner.hwnd);
  EXPECT_FALSE(IsWindow(inner.hwnd));
  EXPECT_FALSE(IsWindow(outer.hwnd));
  EXPECT_TRUE(disabledWhileInnerUp);
  EXPECT_TRUE(disabledAfterInner) << "the outer page is still up";
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd)) << "the outer page enables it when it closes";
}

// RunMessageLoop is the non-modal loop. Return posted to the child edit stays in the edit, so the
// page records no key and no activation. The loop returns the exit code 7 given to
// PostQuitMessage.
TEST_F(PageTest, MainLoopLeavesEnterInTheChildField) {
  SamplePage& page = MakePage({true});
  HWND edit = AddEditField(page);
  ShowWindow(page.hwnd, SW_SHOWNA);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  PostQuitMessage(7);
  EXPECT_EQ(ui::RunMessageLoop(), 7);
  EXPECT_TRUE(page.keysSeen.empty());
  EXPECT_TRUE(page.activated.empty());
}

// A quit posted before RunModal ends the modal loop while the page is still up. The owner is
// enabled again, and WM_QUIT is left in the queue so an outer loop can still see it.
TEST_F(PageTest, ModalLoopPassesWmQuitOn) {
  SamplePage& owner = MakePage();
  SamplePage& page = MakePage({true});
  PostQuitMessage(5);
  page.RunModal(owner.hwnd);
  EXPECT_TRUE(IsWindow(page.hwnd)) << "the loop ended on the quit, not on the window";
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
  MSG message = {};
  // Removing the quit here keeps it from ending a later test's loop.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 5u);
}

// When a page object ends its scope, its window is destroyed with it.
TEST_F(PageTest, APageGoingBeforeItsWindowTakesTheWindowAlong) {
  HWND window = nullptr;
  {
    SamplePage page;
    page.layout = [](SamplePage&, int) { return 0; };
    ASSERT_TRUE(page.Create(L"Short-lived", 200, 100, nullptr, false, nullptr));
    window = page.hwnd;
  }
  EXPECT_FALSE(IsWindow(window));
}

// The layout is replaced so that it records the DPI and the height of one line of "Ag" at each
// call, and asks for a height of Scale(200, dpi).
TEST_F(PageTest, DpiChangeLaysThePageOutAtTheNewDpi) {
  SamplePage& page = MakePage({true}, 0);
  std::vector<int> lineHeights;
  std::vector<int> dpis;
  page.layout = [&](SamplePage& p, int) {
    ui::WindowDc dc(p.hwnd);
    dpis.push_back(p.dpi);
    lineHeights.push_back(ui::MeasureText(dc.Get(), L"Ag", 15, false, 1000, p.dpi));
    AddButtonRow(p, {true});
    return ui::Scale(200, p.dpi);
  };
  // The first Relayout at 96 DPI records the baseline line height.
  page.Relayout();
  RECT before = {};
  GetWindowRect(page.hwnd, &before);
  const RECT suggested = {before.left, before.top, before.left + 620, before.top + 330};
  // wParam carries the new DPI in both halves. lParam points at the window rect that the system
  // suggests, here 620x330.
  SendMessageW(page.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(page.dpi, 144);
  ASSERT_GE(dpis.size(), 2u);
  EXPECT_EQ(dpis.back(), 144);
  EXPECT_EQ(page.layoutWidth, ClientSize(page.hwnd).cx);
  EXPECT_EQ(page.layoutWidths.back(), ClientSize(page.hwnd).cx);
  // Scale(200, 144) must come to 300, half as much again as 200.
  EXPECT_EQ(ClientSize(page.hwnd).cy, 300);
  RECT after = {};
  GetWindowRect(page.hwnd, &after);
  EXPECT_EQ(after.left, suggested.left);
  EXPECT_EQ(after.right - after.left, 620);
  EXPECT_EQ(page.buttons[0].rect.right - page.buttons[0].rect.left, 150);
  // Fonts follow the DPI: a line is half as high again.
  EXPECT_NEAR(lineHeights.back(), lineHeights.front() * 3 / 2, 2);
}

// A height-only change must not lay the page out again. A width change of +50 must, at the new
// client width 400 + 50 = 450.
TEST_F(PageTest, SizeChangeOfTheWidthRelaysOut) {
  SamplePage& page = MakePage({true}, 0);
  const size_t layouts = page.layoutWidths.size();
  RECT window = {};
  GetWindowRect(page.hwnd, &window);
  SetWindowPos(page.hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + 40,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(page.layoutWidths.size(), layouts) << "a height change keeps the layout";
  SetWindowPos(page.hwnd, nullptr, 0, 0, window.right - window.left + 50, window.bottom - window.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(page.layoutWidths.size(), layouts + 1);
  EXPECT_EQ(page.layoutWidths.back(), 450);
}

}  // namespace

namespace {

// A page far taller than the screen: forty buttons 60 apart down the part that scrolls, and a
// closing button in a footer from `footerTop` down.
int TallLayout(SamplePage& page, int) {
  // Scales a length given at 96 DPI to the page's DPI.
  const auto S = [&page](int v) { return ui::Scale(v, page.dpi); };
  for (int i = 0; i < 40; ++i) {
    ui::Button button;
    button.id = 100 + i;
    button.label = L"Row " + std::to_wstring(i);
    // Row i spans 20 + 60i to 60 + 60i, so row 39 ends at 2400, 20 above the footer's top at 2420.
    button.rect = {S(20), S(20 + 60 * i), S(300), S(60 + 60 * i)};
    page.buttons.push_back(button);
  }
  page.footerTop = S(2420);
  ui::Button done;
  done.id = 1;
  done.label = L"OK";
  // The OK button, at index 40 with id 1, spans 2440 to 2490. The wanted height returned below is
  // 2510, which leaves 20 under the button.
  done.rect = {S(20), S(2440), S(300), S(2490)};
  page.buttons.push_back(done);
  return S(2510);
}

// Each test gets a tall page that is shown, in the foreground and focused. Create asks for a
// 400x300 client while TallLayout wants 2510.
class ScrollTest : public testing::Test {
 protected:
  void SetUp() override {
    ui_testing::RegisterPageClassOnce();
    page.layout = TallLayout;
    ASSERT_TRUE(page.Create(L"Tall", 400, 300, nullptr, false, nullptr));
    ShowWindow(page.hwnd, SW_SHOW);
    SetForegroundWindow(page.hwnd);
    SetFocus(page.hwnd);
    ui_testing::Pump();
  }
  void TearDown() override {
    if (IsWindow(page.hwnd)) DestroyWindow(page.hwnd);
    ui_testing::Pump();
  }
  RECT Client() const {
    RECT client = {};
    GetClientRect(page.hwnd, &client);
    return client;
  }
  // The last button is the footer's OK at index 40.
  const ui::Button& Done() const { return page.buttons.back(); }

  SamplePage page;
};

// The window must lie inside the work area and the client must be as tall as MaxClientHeight
// allows, with scroll room left. Home, PageDown and End must each leave OK 20 above the client's
// bottom, so the footer does not scroll.
TEST_F(ScrollTest, TheWindowFitsTheWorkAreaAndTheFooterStaysAtItsBottom) {
  MONITORINFO info = {sizeof info};
  GetMonitorInfoW(MonitorFromWindow(page.hwnd, MONITOR_DEFAULTTONEAREST), &info);
  RECT window = {};
  GetWindowRect(page.hwnd, &window);
  EXPECT_GE(window.top, info.rcWork.top);
  EXPECT_LE(window.bottom, info.rcWork.bottom);
  EXPECT_EQ(Client().bottom, page.MaxClientHeight());
  EXPECT_GT(page.View().maxScroll, 0);
  for (WPARAM key : {VK_HOME, VK_NEXT, VK_END}) {
    SCOPED_TRACE(key);
    SendMessageW(page.hwnd, WM_KEYDOWN, key, 0);
    EXPECT_EQ(Done().rect.bottom, Client().bottom - ui::Scale(20, page.dpi)) << "the footer moved";
  }
  EXPECT_EQ(page.View().scroll, page.View().maxScroll) << "End goes to the end";
  // At the end of the scroll, row 39 sits 20 above the body's bottom, the same 20 gap it has above
  // the footer at 2420.
  EXPECT_EQ(page.buttons[39].rect.bottom, page.View().bodyBottom - ui::Scale(20, page.dpi));
}

TEST_F(ScrollTest, WheelAndPageKeysScroll) {
  // The cast packs the negative delta into the high word. One notch down must scroll 60, one row's
  // pitch.
  SendMessageW(page.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  const int afterWheel = page.View().scroll;
  EXPECT_EQ(afterWheel, ui::Scale(60, page.dpi));
  EXPECT_EQ(page.buttons[0].rect.top, ui::Scale(20, page.dpi) - afterWheel) << "the rows moved up";
  SendMessageW(page.hwnd, WM_KEYDOWN, VK_NEXT, 0);
  // PageDown must scroll by more than half the body's height. PageUp must then return to exactly
  // where the wheel left off.
  EXPECT_GT(page.View().scroll, afterWheel + page.View().bodyBottom / 2);
  SendMessageW(page.hwnd, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(page.View().scroll, afterWheel);
  // Five notches up from near the top must clamp the scroll at 0.
  SendMessageW(page.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA * 5)), 0);
  EXPECT_EQ(page.View().scroll, 0) << "not past the top";
}

// Regression: with the keyboard focus in a name field the wheel went to the field, which kept
// it, and the page did not scroll.
TEST_F(ScrollTest, TheWheelOverAFocusedChildFieldScrollsThePage) {
  HWND edit = AddEditField(page);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  // The wheel is posted to the focused edit, yet the page must scroll by one notch.
  PostMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);  // reaches the page, which closes
  // With no owner, the loop ends when Escape closes the page.
  page.RunModal(nullptr);
  EXPECT_EQ(page.View().scroll, ui::Scale(60, page.dpi));
}

// Regression: Tab never reached a page's name fields, and Tab in a field stayed there, so the
// keyboard alone could not type a name.
TEST_F(ScrollTest, TabGoesThroughAChildFieldAndBringsItIntoView) {
  HWND edit = AddEditField(page);
  ASSERT_NE(edit, nullptr);
  // The field stands right of "Row 30", far below what the window shows at first.
  page.layout = [edit](SamplePage& p, int width) {
    const int height = TallLayout(p, width);
    const RECT row = p.buttons[30].rect;
    p.PlaceChild(edit, {row.right + ui::Scale(10, p.dpi), row.top, row.right + ui::Scale(90, p.dpi), row.bottom});
    return height;
  };
  page.Relayout();
  // Focus on row 29, so the first Tab goes to row 30 and the second goes into the field.
  page.focus = 29;
  SetFocus(page.hwnd);
  // Tabs to "Row 30", then to the field; Tab in the field goes on to "Row 31", Shift+Tab back to it.
  PostMessageW(page.hwnd, WM_KEYDOWN, VK_TAB, 0);
  PostMessageW(page.hwnd, WM_KEYDOWN, VK_TAB, 0);
  bool fieldFocused = false;
  bool fieldInView = false;
  int afterFieldTab = -1;
  bool backInField = false;
  // The F2 check runs after both Tabs. It requires the keyboard focus in the edit and the edit
  // fully inside the body, in page client coordinates.
  page.onKey = [&](WPARAM key) {
    if (key != VK_F2) return;
    fieldFocused = GetFocus() == edit;
    RECT field = {};
    GetWindowRect(edit, &field);
    // A null source means screen coordinates. A RECT counts as two POINTs.
    MapWindowPoints(nullptr, page.hwnd, reinterpret_cast<POINT*>(&field), 2);
    fieldInView = IsWindowVisible(edit) && field.top >= 0 && field.bottom <= page.View().bodyBottom;
  };
  PostMessageW(page.hwnd, WM_KEYDOWN, VK_F2, 0);
  PostMessageW(edit, WM_KEYDOWN, VK_TAB, 1);
  PostMessageW(page.hwnd, WM_KEYDOWN, VK_F3, 0);
  PostMessageW(page.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  // Both handlers are installed before RunModal, so every posted key meets the final handler. It
  // calls the previous one first so the F2 check still runs.
  const auto previous = page.onKey;
  page.onKey = [&](WPARAM key) {
    previous(key);
    if (key != VK_F3) return;
    // Records -1 when the keyboard focus has left the page window.
    afterFieldTab = GetFocus() == page.hwnd ? page.focus : -1;
    // Shift+Tab from "Row 31" goes back into the field.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    // A synchronous Shift+Tab while Shift is held. Shift is released before the field check, so
    // the state does not leak into later keys.
    SendMessageW(page.hwnd, WM_KEYDOWN, VK_TAB, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    backInField = GetFocus() == edit;
  };
  page.RunModal(nullptr);
  EXPECT_TRUE(fieldFocused) << "Tab from the button before it reaches the field";
  EXPECT_TRUE(fieldInView) << "the field is scrolled into view";
  EXPECT_EQ(afterFieldTab, 31) << "Tab in the field goes on to the next button";
  EXPECT_TRUE(backInField) << "Shift+Tab goes back into the field";
}

// Tab goes from 0 through 40. Each focused row must lie fully in the body, and OK inside the
// client. Tab from OK must wrap to 0 and leave room for its focus ring.
TEST_F(ScrollTest, TabbingBringsTheFocusedButtonIntoView) {
  for (int i = 0; i < 41; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) SendMessageW(page.hwnd, WM_KEYDOWN, VK_TAB, 0);
    ASSERT_EQ(page.focus, i);
    const RECT& r = page.buttons[i].rect;
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, i == 40 ? Client().bottom : page.View().bodyBottom);
  }
  // Shift+Tab from the first wraps to the footer's button; Tab from there to the first row.
  SendMessageW(page.hwnd, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(page.focus, 0);
  EXPECT_GE(page.buttons[0].rect.top, ui::Scale(4, page.dpi)) << "its focus ring shows too";
}

// Regression: a row scrolled under the footer took the click meant for the footer's button.
TEST_F(ScrollTest, TheFooterTakesTheClicksOverWhatScrollsUnderIt) {
  // Row 25 scrolled right under the middle of the footer's button.
  const POINT over = Centre(Done().rect);
  // Row 25's centre at 96 DPI is 20 + 60 × 25 + 20 = 1540. Subtracting OK's centre y gives the
  // scroll that puts row 25 right under OK's centre.
  page.ScrollTo(ui::Scale(20 + 60 * 25, page.dpi) + ui::Scale(20, page.dpi) - over.y);
  ASSERT_TRUE(PtInRect(&page.buttons[25].rect, over));
  // Over the footer, HitTest must pick OK (index 40), not the row beneath it.
  EXPECT_EQ(page.HitTest(over), 40);
  ui_testing::Click(page, 40);
  ASSERT_EQ(page.activated.size(), 1u);
  // Id 1 is OK's id, so the row under it got no activation.
  EXPECT_EQ(page.activated[0], 1);
  // A row cut off at the footer's edge takes no click in the footer's band.
  for (size_t i = 0; i < 40; ++i) {
    const RECT& r = page.buttons[i].rect;
    // A row cut by the body's bottom. One pixel lower, the row still extends but lies under the
    // footer, so nothing may be hit there.
    if (r.top < page.View().bodyBottom && r.bottom > page.View().bodyBottom) {
      EXPECT_EQ(page.HitTest({r.left + 5, page.View().bodyBottom + 1}), -1);
    }
  }
}

// Owners placed half off and fully off the work area. A 620x300 owned page must still open
// entirely inside the work area. The fixture's page only serves to find the monitor.
TEST_F(ScrollTest, APageOverAnOwnerNearTheScreensEdgeOpensInsideTheWorkArea) {
  MONITORINFO info = {sizeof info};
  GetMonitorInfoW(MonitorFromWindow(page.hwnd, MONITOR_DEFAULTTONEAREST), &info);
  const RECT work = info.rcWork;
  struct Case {
    const char* what;
    POINT ownerAt;
  } cases[] = {
      {"owner at the bottom right, half off", {work.right - 200, work.bottom - 150}},
      {"owner at the top left, off", {work.left - 300, work.top - 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SamplePage owner;
    owner.layout = [](SamplePage&, int) { return 0; };
    ASSERT_TRUE(owner.Create(L"Owner", 400, 300, nullptr, false, nullptr));
    SetWindowPos(owner.hwnd, nullptr, c.ownerAt.x, c.ownerAt.y, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    SamplePage owned;
    owned.layout = [](SamplePage&, int) { return 0; };
    ASSERT_TRUE(owned.Create(L"Owned", 620, 300, owner.hwnd, false, nullptr));
    RECT window = {};
    GetWindowRect(owned.hwnd, &window);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
    DestroyWindow(owned.hwnd);
    DestroyWindow(owner.hwnd);
  }
}

}  // namespace
