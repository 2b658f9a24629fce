// The launcher kept in the notification area, on a real launcher window and the test
// environment's own notification area: closing hides the window and keeps the icon, the icon's
// menu, messages and failed starts bringing the window back, Explorer's restart, "Quit".

#include <gtest/gtest.h>

#include <shellapi.h>

#include "launcher/launcher_page.h"
#include "launcher/tray_icon.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/ui/window_fixture.h"
#include "ui/message_page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using launcher_testing::MessageDuring;
using launcher_testing::TestLauncher;

class TrayIconTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ui_testing::RegisterPageClassOnce(); }
  void SetUp() override { DropQuit(); }
  // A WM_QUIT left by one case would end the next one's modal loops.
  static bool DropQuit() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  }
};

// Whether the shell knows the launcher's icon: only an icon it has takes a change.
bool ShellHasIcon(HWND owner) {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 1;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// A launcher with the switch on, its window shown as the entry shows it.
struct TrayLauncher {
  explicit TrayLauncher(int count = 2) : launcher(count) {
    launcher.page.settings.keepInNotificationArea = true;
    ShowWindow(launcher.page.hwnd, SW_SHOW);
    launcher.page.UpdateTrayIcon();
  }
  TestLauncher launcher;
  Launcher& page = launcher.page;
};

TEST_F(TrayIconTest, CloseHidesTheWindowAndKeepsTheIconQuitEndsTheLauncher) {
  TrayLauncher tray;
  Launcher& page = tray.page;
  ASSERT_TRUE(page.trayIcon.added) << "the notification area did not take the icon";
  EXPECT_TRUE(ShellHasIcon(page.hwnd));
  EXPECT_EQ(page.trayIcon.tip, L"Velmora Dodududi: no character playing");

  // The close box, Alt+F4 and Escape all come as a close.
  for (UINT how : {WM_CLOSE, WM_KEYDOWN}) {
    SCOPED_TRACE(how);
    if (how == WM_CLOSE) SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
    else SendMessageW(page.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(IsWindow(page.hwnd));
    EXPECT_FALSE(IsWindowVisible(page.hwnd));
    EXPECT_FALSE(DropQuit()) << "the launcher would end";
    EXPECT_TRUE(ShellHasIcon(page.hwnd));
    // "Open Velmora Dodududi" brings it back.
    SendMessageW(page.hwnd, WM_COMMAND, kTrayOpen, 0);
    EXPECT_TRUE(IsWindowVisible(page.hwnd));
  }
  // A click on the icon opens the window too, as the shell reports it for icons of version 4.
  SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(page.hwnd));
  SendMessageW(page.hwnd, kTrayIconMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  EXPECT_TRUE(IsWindowVisible(page.hwnd));

  // The tip follows the playing characters.
  page.characters[2].gameProcessId = 4242;
  page.UpdateTrayIcon();
  EXPECT_EQ(page.trayIcon.tip, L"Velmora Dodududi: 1 character playing");
  page.characters[2].gameProcessId = 0;

  // "Quit" ends it as a close does without the switch, and takes the icon away.
  HWND window = page.hwnd;
  SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
  SendMessageW(window, WM_COMMAND, kTrayQuit, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(DropQuit());
  EXPECT_FALSE(page.trayIcon.added);
  EXPECT_FALSE(ShellHasIcon(window));
  page.hwnd = nullptr;
}

TEST_F(TrayIconTest, WithTheSwitchOffThereIsNoIconAndACloseEndsTheLauncher) {
  TestLauncher launcher(2);
  Launcher& page = launcher.page;
  ShowWindow(page.hwnd, SW_SHOW);
  page.UpdateTrayIcon();
  EXPECT_FALSE(page.trayIcon.added);
  EXPECT_FALSE(ShellHasIcon(page.hwnd));
  // A window without the switch that is not shown (as the tests' launchers are) stays so
  // whatever comes (regression: a message or a failed start showed it).
  ShowWindow(page.hwnd, SW_HIDE);
  MessageDuring([&] { ui::ShowMessage(page.hwnd, L"Heading", L"Body", {L"OK"}, false); }, 0);
  const uint64_t now = GetTickCount64();
  page.characters[2].startDeadline = now - 1;
  page.MonitorPassAt(false, now);
  EXPECT_FALSE(IsWindowVisible(page.hwnd));
  HWND window = page.hwnd;
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(DropQuit());
  page.hwnd = nullptr;

  // Turned off while the icon is there, the icon goes.
  TrayLauncher tray;
  ASSERT_TRUE(tray.page.trayIcon.added);
  tray.page.settings.keepInNotificationArea = false;
  tray.page.UpdateTrayIcon();
  EXPECT_FALSE(tray.page.trayIcon.added);
  EXPECT_FALSE(ShellHasIcon(tray.page.hwnd));
}

// A message the launcher shows while its window is hidden opens the window with it: nothing
// waits unseen.
TEST_F(TrayIconTest, AMessageOverTheHiddenWindowOpensIt) {
  TrayLauncher tray;
  Launcher& page = tray.page;
  SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(page.hwnd));
  bool visibleDuring = false;
  const auto shown = MessageDuring(
      [&] {
        ui::ShowMessage(page.hwnd, L"Heading", L"Body", {L"OK"}, false);
        visibleDuring = IsWindowVisible(page.hwnd) != FALSE;
      },
      0);
  EXPECT_EQ(shown.heading, L"Heading");
  EXPECT_TRUE(visibleDuring);
  EXPECT_TRUE(IsWindowVisible(page.hwnd));

  // A start the monitor declares failed opens it as well.
  SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(page.hwnd));
  const uint64_t now = GetTickCount64();
  page.characters[2].startDeadline = now - 1;
  page.MonitorPassAt(false, now);
  EXPECT_TRUE(IsWindowVisible(page.hwnd));
  EXPECT_EQ(page.statusText,
            L"Bo did not start. Look for a Steam window that asks something, or press its button again.");
}

TEST_F(TrayIconTest, TheIconComesBackWhenExplorerRestarts) {
  TrayLauncher tray;
  Launcher& page = tray.page;
  ASSERT_TRUE(page.trayIcon.added);
  // A restarted Explorer knows no icon of before.
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = page.hwnd;
  data.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  ASSERT_FALSE(ShellHasIcon(page.hwnd));
  ASSERT_NE(TaskbarCreatedMessage(), 0u);
  SendMessageW(page.hwnd, TaskbarCreatedMessage(), 0, 0);
  EXPECT_TRUE(page.trayIcon.added);
  EXPECT_TRUE(ShellHasIcon(page.hwnd));
}

// The menu as the icon shows it: its lines by the characters' states, and its commands as the
// page's buttons would take them.
TEST_F(TrayIconTest, TheMenuListsTheCharactersAndItsCommandsActAsTheButtons) {
  TrayLauncher tray(3);
  Launcher& page = tray.page;
  page.characters[1].gameProcessId = 4242;
  page.settings.names[3] = L"Tom & Jerry";
  const UniqueMenu menu = MakeTrayMenu(page.TrayMenu());
  ASSERT_TRUE(menu);
  struct Line {
    UINT command;
    std::wstring text;
    bool grayed;
  };
  std::vector<Line> lines;
  for (int i = 0; i < GetMenuItemCount(menu.Get()); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu.Get(), i, text, 128, MF_BYPOSITION);
    lines.push_back({GetMenuItemID(menu.Get(), i), text, (GetMenuState(menu.Get(), i, MF_BYPOSITION) & MF_GRAYED) != 0});
  }
  const std::vector<std::pair<UINT, std::wstring>> wanted = {
      {301, L"Show Ann"}, {302, L"Play Bo"}, {303, L"Play Tom && Jerry"}, {310, L"Play all"},
      {0, L""},           {311, L"Open Velmora Dodududi"}, {312, L"Quit"}};
  ASSERT_EQ(lines.size(), wanted.size());
  for (size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].command, wanted[i].first);
    EXPECT_EQ(lines[i].text, wanted[i].second);
    if (lines[i].command != 0) {
      EXPECT_FALSE(lines[i].grayed);
    }
  }
  page.characters[1].gameProcessId = 0;

  // A character the player does not have starts nobody, whatever asks for it.
  page.settings.characterCount = 2;
  page.Relayout();
  EXPECT_EQ(launcher_testing::HeadingOfMessageDuring([&] { SendMessageW(page.hwnd, WM_COMMAND, 303, 0); }), L"");
  EXPECT_EQ(page.characterStarting, 0);

  // While a page over the window waits for an answer, the menu's commands only bring it into
  // view, as the page's buttons do nothing then.
  SendMessageW(page.hwnd, WM_CLOSE, 0, 0);
  EnableWindow(page.hwnd, FALSE);
  EXPECT_EQ(launcher_testing::HeadingOfMessageDuring([&] { SendMessageW(page.hwnd, WM_COMMAND, 302, 0); }), L"");
  EXPECT_TRUE(IsWindowVisible(page.hwnd));
  SendMessageW(page.hwnd, WM_COMMAND, kTrayQuit, 0);
  EXPECT_TRUE(IsWindow(page.hwnd)) << "a quit under a page would pull the window from under it";
  EXPECT_FALSE(DropQuit());
  EnableWindow(page.hwnd, TRUE);
}

// The icon's menu as the player sees it, for the guide: Aria plays, the others do not.
TEST_F(TrayIconTest, MenuPicture) {
  TrayLauncher tray(3);
  Launcher& page = tray.page;
  launcher_testing::UseGuideNames(page);
  page.characters[1].gameProcessId = 4242;
  static HWND menu;
  static ui_testing::Pixels shot;
  menu = nullptr;
  shot = {};
  // The menu runs its own loop, in which this thread's timer still comes: it takes the picture
  // and closes the menu.
  const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND found = FindWindowW(L"#32768", nullptr);
    if (!found || !IsWindowVisible(found)) return;
    menu = found;
    UpdateWindow(found);
    shot = ui_testing::Capture(found);
    EndMenu();
  });
  RECT window = {};
  GetWindowRect(page.hwnd, &window);
  ShowTrayMenu(page.hwnd, page.TrayMenu(), POINT{window.right + 40, window.bottom});
  KillTimer(nullptr, timer);
  page.characters[1].gameProcessId = 0;
  ASSERT_NE(menu, nullptr) << "no menu came up";
  ASSERT_GT(shot.width, 0);
  EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\tray-menu.png", shot));
}

}  // namespace
