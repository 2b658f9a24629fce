// The switch for the game in front, on the stand-in games' real processes: their priority
// classes as Windows reports them after the monitor's passes.

#include <gtest/gtest.h>

#include "launcher/window_scan.h"
#include "shared/handles.h"
#include "tests/launcher/stand_in_world.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;

DWORD PriorityOf(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  return process ? GetPriorityClass(process.Get()) : 0;
}

// Brings the game's window to the front and waits until Windows says it is.
bool BringToFront(DWORD processId) {
  HWND window = FindGameWindow(processId);
  if (!window) return false;
  SetForegroundWindow(window);
  return WaitFor([window] { return GetForegroundWindow() == window; }, 5000);
}

class FrontGameTest : public testing::Test {
 protected:
  void TearDown() override { EndEverything(); }
};

TEST_F(FrontGameTest, GamesBehindRunBelowNormalUntilTheyComeToTheFront) {
  TestLauncher launcher(2);
  const DWORD first = StartGame(L"");
  const DWORD second = StartGame(L"VelmoraAccount2");
  const DWORD stranger = StartGame(L"OtherBox");
  launcher.page.settings.frontGameFullSpeed = true;

  ASSERT_TRUE(BringToFront(first));
  launcher.page.MonitorPass(false);
  EXPECT_EQ(PriorityOf(first), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PriorityOf(second), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PriorityOf(stranger), static_cast<DWORD>(NORMAL_PRIORITY_CLASS)) << "a game of no character";

  // The pass that sees the other game in front turns the two round.
  ASSERT_TRUE(BringToFront(second));
  launcher.page.MonitorPass(false);
  EXPECT_EQ(PriorityOf(first), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PriorityOf(second), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));

  launcher.page.settings.frontGameFullSpeed = false;
  launcher.page.MonitorPass(false);
  EXPECT_EQ(PriorityOf(first), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PriorityOf(second), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
}

TEST_F(FrontGameTest, TakingTheCharacterAwayOrEndingTheLauncherGivesTheSpeedBack) {
  const DWORD first = StartGame(L"");
  const DWORD third = StartGame(L"VelmoraAccount3");
  {
    TestLauncher launcher(3);
    launcher.page.settings.frontGameFullSpeed = true;
    ASSERT_TRUE(BringToFront(first));
    launcher.page.MonitorPass(false);
    EXPECT_EQ(PriorityOf(third), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));

    // Down to two characters: the third one's game is nobody's to slow down any more.
    launcher.page.settings.characterCount = 2;
    launcher.page.MonitorPass(false);
    EXPECT_EQ(PriorityOf(third), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));

    launcher.page.settings.characterCount = 3;
    launcher.page.MonitorPass(false);
    EXPECT_EQ(PriorityOf(third), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  }
  // The launcher has ended, with the switch still on.
  EXPECT_EQ(PriorityOf(third), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PriorityOf(first), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
}

}  // namespace
