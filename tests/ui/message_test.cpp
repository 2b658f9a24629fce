// The modal message: what it returns for each way of closing it, its layout, and its owner.
#include <gtest/gtest.h>

#include "tests/ui/window_fixture.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/palette.h"

namespace {

using ui_testing::Click;
using ui_testing::SamplePage;
using ui_testing::ShowMessageAndAct;

// Registers the window class before each test, because the message's window is of the page class
// (FindWindowW looks for it under kPageClassName below).
class MessageTest : public testing::Test {
 protected:
  void SetUp() override { ui_testing::RegisterPageClassOnce(); }
};

// Sends the key synchronously to the page's window procedure with a repeat count of 1. It bypasses
// the queue and TranslateMessage, so no WM_CHAR follows and the page must act on WM_KEYDOWN
// itself.
void Key(const ui::Page& page, WPARAM key) { SendMessageW(page.hwnd, WM_KEYDOWN, key, 1); }

// The result is the index of the button that closed the message, or -1 for Escape or the close
// box. Focus starts on button 0, so Tab moves it to 1 and Space then presses button 1.
TEST_F(MessageTest, ReturnsThePressedButtonOrMinusOne) {
  const std::vector<std::wstring> three = {L"Continue", L"Later", L"Cancel"};
  struct Case {
    const char* what;
    std::vector<std::wstring> labels;
    std::function<void(ui::MessagePage&)> act;
    int result;
  } cases[] = {
      {"click on the third of three", three, [](ui::MessagePage& m) { Click(m, 2); }, 2},
      {"Enter presses the first", three, [](ui::MessagePage& m) { Key(m, VK_RETURN); }, 0},
      {"Tab then Space presses the second", three, [](ui::MessagePage& m) { Key(m, VK_TAB), Key(m, VK_SPACE); }, 1},
      {"Escape", three, [](ui::MessagePage& m) { Key(m, VK_ESCAPE); }, -1},
      {"close box", three, [](ui::MessagePage& m) { SendMessageW(m.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, -1},
      {"no labels show OK", {}, [](ui::MessagePage& m) {
         // With an empty label list the message makes a single "OK" button, which returns 0 when
         // clicked.
         ASSERT_EQ(m.buttons.size(), 1u);
         EXPECT_EQ(m.buttons[0].label, L"OK");
         Click(m, 0);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The owner is null, so no window is disabled, and false leaves the heading unwarned.
    EXPECT_EQ(ShowMessageAndAct(nullptr, L"Heading", L"Body text.", c.labels, false, c.act), c.result);
  }
}

// At 96 DPI the client is 620 wide with 28-pixel margins, leaving 564 inside. Three buttons get
// the row width 178 from MessageButtonRow and start at 30, each 14 apart. One button keeps the 260
// limit and starts at 592 − 260 = 332. Only the first button is blue, and it holds the focus.
TEST_F(MessageTest, LaysOutHeadingBodyAndARightAlignedButtonRow) {
  struct Case {
    const char* what;
    std::vector<std::wstring> labels;
    std::vector<std::pair<int, int>> lefts;  // left and right edge of each button
  } cases[] = {
      {"three labels", {L"One", L"Two", L"Three"}, {{30, 208}, {222, 400}, {414, 592}}},
      {"one label ends at the right margin", {L"One"}, {{332, 592}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowMessageAndAct(nullptr, L"Heading", L"Body text.", c.labels, false, [&](ui::MessagePage& m) {
      ASSERT_EQ(m.dpi, 96);
      EXPECT_EQ(m.ClientWidth(), 620);
      ASSERT_EQ(m.texts.size(), 2u);
      EXPECT_EQ(m.texts[0].rect.left, 28);
      EXPECT_EQ(m.texts[0].rect.top, 28);
      EXPECT_EQ(m.texts[0].rect.right, 592);
      EXPECT_EQ(m.texts[0].points, 20);
      EXPECT_TRUE(m.texts[0].bold);
      EXPECT_EQ(m.texts[0].colour, ui::kText);
      EXPECT_EQ(m.texts[1].rect.top, m.texts[0].rect.bottom + 14);
      EXPECT_EQ(m.texts[1].points, 15);
      EXPECT_FALSE(m.texts[1].bold);
      ASSERT_EQ(m.buttons.size(), c.lefts.size());
      // The row sits 26 pixels below the body text, the buttons are 58 high, and the window ends
      // one 28-pixel margin below them.
      const int rowTop = m.texts[1].rect.bottom + 26;
      for (size_t i = 0; i < c.lefts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.buttons[i].id, static_cast<int>(i));
        EXPECT_EQ(m.buttons[i].rect.left, c.lefts[i].first);
        EXPECT_EQ(m.buttons[i].rect.right, c.lefts[i].second);
        EXPECT_EQ(m.buttons[i].rect.top, rowTop);
        EXPECT_EQ(m.buttons[i].rect.bottom, rowTop + 58);
        EXPECT_EQ(m.buttons[i].style, i == 0 ? ui::Blue : ui::Plain);
      }
      RECT client = {};
      GetClientRect(m.hwnd, &client);
      EXPECT_EQ(client.bottom, rowTop + 58 + 28);
      EXPECT_EQ(m.focus, 0) << "the blue button is the default";
      EXPECT_TRUE(GetWindowLongW(m.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
      EXPECT_EQ(GetFocus(), m.hwnd);
      wchar_t title[64] = {};
      GetWindowTextW(m.hwnd, title, 64);
      EXPECT_STREQ(title, L"Velmora Dodududi");
      // Each act ends by closing the message, so that ShowMessageAndAct can return and the next
      // case can start.
      Key(m, VK_ESCAPE);
    });
  }
}

// The warning flag recolours only the heading; the body keeps the normal text colour.
TEST_F(MessageTest, WarningHeadingIsRed) {
  ShowMessageAndAct(nullptr, L"Careful", L"Body.", {}, true, [](ui::MessagePage& m) {
    EXPECT_TRUE(m.warning);
    EXPECT_EQ(m.texts[0].colour, ui::kWarningText);
    EXPECT_EQ(m.texts[1].colour, ui::kText);
    Key(m, VK_ESCAPE);
  });
}

// While the message is up, its owner must be disabled, must own it, and must have it centred
// across it with integer halves. Once a button is pressed, the owner is enabled again and back in
// the foreground.
TEST_F(MessageTest, DisablesItsOwnerWhileUp) {
  SamplePage owner;
  owner.layout = [](SamplePage&, int) { return 0; };
  ASSERT_TRUE(owner.Create(L"Owner", 700, 500, nullptr, false, nullptr));
  ShowWindow(owner.hwnd, SW_SHOW);
  const int result = ShowMessageAndAct(owner.hwnd, L"Heading", L"Body.", {L"Yes", L"No"}, false,
                                       [&](ui::MessagePage& m) {
                                         EXPECT_FALSE(IsWindowEnabled(owner.hwnd));
                                         RECT o = {}, w = {};
                                         GetWindowRect(owner.hwnd, &o);
                                         GetWindowRect(m.hwnd, &w);
                                         EXPECT_EQ(w.left, o.left + ((o.right - o.left) - (w.right - w.left)) / 2);
                                         EXPECT_EQ(GetWindow(m.hwnd, GW_OWNER), owner.hwnd);
                                         Click(m, 1);
                                       });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
  EXPECT_EQ(GetForegroundWindow(), owner.hwnd);
  DestroyWindow(owner.hwnd);
}

// The act pumps the thread's messages itself for up to 200 ms or until three ticks. The owner's 5
// ms timer must keep reaching OnTimer while the modal message is up.
TEST_F(MessageTest, OwnerTimersKeepRunningWhileUp) {
  struct TimedPage : SamplePage {
    void OnTimer(UINT_PTR) override { ++ticks; }
    int ticks = 0;
  } owner;
  owner.layout = [](SamplePage&, int) { return 0; };
  ASSERT_TRUE(owner.Create(L"Owner", 400, 300, nullptr, false, nullptr));
  SetTimer(owner.hwnd, 1, 5, nullptr);
  ShowMessageAndAct(owner.hwnd, L"Heading", L"Body.", {}, false, [&](ui::MessagePage& m) {
    const ULONGLONG until = GetTickCount64() + 200;
    MSG message;
    while (GetTickCount64() < until && owner.ticks < 3) {
      // GetMessageW returns 0 for WM_QUIT and -1 on failure, and only positive results are
      // dispatched.
      if (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }
    Key(m, VK_ESCAPE);
  });
  EXPECT_GE(owner.ticks, 3);
  DestroyWindow(owner.hwnd);
}

// A quit posted while the message is up ends it with -1. The message must post WM_QUIT again with
// the same code, 3, so the caller's own loop still sees it, and no window of the page class with
// the message's title may remain.
TEST_F(MessageTest, QuitWhileUpEndsItAndIsPassedOn) {
  EXPECT_EQ(ShowMessageAndAct(nullptr, L"Heading", L"Body.", {}, false, [](ui::MessagePage&) { PostQuitMessage(3); }),
            -1);
  MSG message = {};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
  // Regression: the message's window outlived its page and later messages reached the freed page.
  HWND left = FindWindowW(ui::kPageClassName, L"Velmora Dodududi");
  EXPECT_EQ(left, nullptr);
}

// 120 sentences push the body text past 600 pixels. The window must then start at the top of its
// monitor's work area rather than run off the bottom.
TEST_F(MessageTest, LongBodyGrowsTheWindowInsideTheWorkArea) {
  std::wstring longBody;
  for (int i = 0; i < 120; ++i) longBody += L"A sentence that makes the message body long. ";
  ShowMessageAndAct(nullptr, L"Heading", longBody, {}, false, [](ui::MessagePage& m) {
    MONITORINFO info = {sizeof info};
    GetMonitorInfoW(MonitorFromWindow(m.hwnd, MONITOR_DEFAULTTONEAREST), &info);
    RECT window = {};
    GetWindowRect(m.hwnd, &window);
    EXPECT_GT(m.texts[1].rect.bottom - m.texts[1].rect.top, 600);
    EXPECT_EQ(window.top, info.rcWork.top) << "moved up to the work area's top";
    Key(m, VK_ESCAPE);
  });
}

// Width of a label as a message's button draws it (15 pt bold).
int LabelWidth(const ui::MessagePage& m, const std::wstring& label) {
  ui::WindowDc dc(m.hwnd);
  // Measures with the same font the button draws: 15 pt bold at the page's DPI.
  ui::SelectedObject font(dc.Get(), ui::GetFont(15, true, m.dpi));
  SIZE size = {};
  // GetTextExtentPoint32W gives the width of the string as one line, which is how a button label
  // is drawn.
  GetTextExtentPoint32W(dc.Get(), label.c_str(), static_cast<int>(label.size()), &size);
  return static_cast<int>(size.cx);
}

// For each label set, the row must still end at the right margin. Each button's label area must be
// wide enough for its whole label, and the buttons must stay one scaled 14-pixel gap apart, which
// is where MessageButtonWidths widens a long label at the cost of the others.
TEST_F(MessageTest, EveryButtonLabelShowsWhole) {
  struct Case {
    const char* what;
    std::vector<std::wstring> labels;
  } cases[] = {
      // Regression: drawn "Open the Steam we..." in a button of the row's 260.
      {"a label wider than the row's width", {L"Open the Steam website", L"Close"}},
      {"labels that fit keep the row as it was", {L"Sign out", L"Keep it"}},
      {"three labels", {L"Continue", L"Later", L"Cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowMessageAndAct(nullptr, L"Steam is not installed", L"Body.", c.labels, true, [&](ui::MessagePage& m) {
      ASSERT_EQ(m.buttons.size(), c.labels.size());
      const int margin = ui::Scale(28, m.dpi);
      EXPECT_EQ(m.buttons.back().rect.right, m.ClientWidth() - margin) << "the row ends at the right margin";
      EXPECT_GE(m.buttons.front().rect.left, margin);
      for (size_t i = 0; i < m.buttons.size(); ++i) {
        SCOPED_TRACE(i);
        const RECT area = ui::LabelArea(m.buttons[i].rect, m.dpi);
        EXPECT_LE(LabelWidth(m, m.buttons[i].label), area.right - area.left) << "the label would end in '...'";
        if (i > 0) {
          EXPECT_EQ(m.buttons[i].rect.left, m.buttons[i - 1].rect.right + ui::Scale(14, m.dpi));
        }
      }
      Key(m, VK_ESCAPE);
    });
  }
}

TEST_F(MessageTest, ALongNameShowsWholeInTheHeading) {
  // A name may be 24 letters without a space; at 20 pt bold it is wider than the message.
  const std::wstring name(24, L'W');
  ShowMessageAndAct(nullptr, L"Sign out " + name + L"?", L"Body.", {}, false, [&](ui::MessagePage& m) {
    ASSERT_EQ(m.texts.size(), 2u);
    const RECT& heading = m.texts[0].rect;
    const int width = heading.right - heading.left;
    ui::WindowDc dc(m.hwnd);
    // The height of one heading line, measured with "Ag" so that ascenders and descenders both
    // count.
    const int line = ui::MeasureText(dc.Get(), L"Ag", 20, true, width, m.dpi);
    int wordWidth = 0;
    {
      ui::SelectedObject font(dc.Get(), ui::GetFont(20, true, m.dpi));
      const std::wstring word = name + L"?";
      SIZE size = {};
      GetTextExtentPoint32W(dc.Get(), word.c_str(), static_cast<int>(word.size()), &size);
      wordWidth = static_cast<int>(size.cx);
    }
    ASSERT_GT(wordWidth, width) << "the case needs a word wider than the heading";
    // "Sign out" on its line, then the name broken over as many lines as it needs.
    // Regression: the name ran past the heading's right edge and was cut there, "?" and all.
    const int lines = 1 + (wordWidth + width - 1) / width;
    EXPECT_GE(heading.bottom - heading.top, lines * line);
    Key(m, VK_ESCAPE);
  });
}

}  // namespace

namespace {

// Refuses every window this thread tries to create.
LRESULT CALLBACK RefuseWindows(int code, WPARAM wParam, LPARAM lParam) {
  // A CBT hook that returns nonzero for HCBT_CREATEWND stops the window from being created.
  if (code == HCBT_CREATEWND) return 1;
  // Every other hook code is passed on unchanged.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// When the message's window cannot be created, ShowMessage must return -1 and must not leave its
// owner disabled.
TEST(MessageWithoutWindow, ReturnsMinusOneAndLeavesTheOwnerAlone) {
  ui_testing::RegisterPageClassOnce();
  // The owner is created before the hook is set, so it is not refused.
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // The hook is limited to this thread and is removed before the owner is checked, so later
  // windows are created normally.
  HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseWindows, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(ui::ShowMessage(owner, L"Heading", L"Body", {}, false), -1);
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

}  // namespace
