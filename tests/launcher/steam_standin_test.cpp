// The stand-in Steam itself, where the launcher's tests lean on it: accounts remembered in the
// box's own view, the install page, and a start that goes on to the game.

#include <gtest/gtest.h>

#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "standins/common/box_view.h"
#include "tests/launcher/stand_in_world.h"

using namespace shared;

namespace {

using namespace launcher_testing;

// Each case starts with no recorded Steam events and ends every program it started, so the event
// counts each case waits for start from zero.
class SteamStandInTest : public testing::Test {
 protected:
  void SetUp() override { ClearSteamEvents(); }
  void TearDown() override { EndEverything(); }
};

TEST_F(SteamStandInTest, SignInInABoxIsRememberedThereOnly) {
  // A scenario for the account of box 2. The whiteout over loginusers.vdf hides the computer's own
  // file from the box, so the box starts with no remembered account.
  WriteScenario(L"[VelmoraAccount2]\r\nAccount=bo.account\r\nSignInMs=300\r\nGame=0\r\n");
  standin::AddWhiteout(BoxRootFolder(BoxName(2)), SteamFolder() + L"\\config\\loginusers.vdf");
  EXPECT_FALSE(BoxHasSteamAccount(2));
  StartSteam(BoxName(2));
  ASSERT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"signed in").size() == 1; }));
  EXPECT_EQ(SteamEvents(L"VelmoraAccount2", L"sign-in shown").size(), 1u);
  EXPECT_TRUE(BoxHasSteamAccount(2));
  // The account is written into the box's own copy of loginusers.vdf, and the computer's copy
  // stays without it.
  EXPECT_NE(ReadTextFile(BoxPath(2, SteamFolder() + L"\\config\\loginusers.vdf")).find(L"bo.account"),
            std::wstring::npos);
  EXPECT_EQ(ReadTextFile(SteamFolder() + L"\\config\\loginusers.vdf").find(L"bo.account"), std::wstring::npos);
  // Started again, it signs in by itself.
  TerminateBoxPrograms(BoxName(2));
  StartSteam(BoxName(2));
  // The second start signs in again while "sign-in shown" stays at 1: the remembered account is
  // used without asking.
  ASSERT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"signed in").size() == 2; }));
  EXPECT_EQ(SteamEvents(L"VelmoraAccount2", L"sign-in shown").size(), 1u);
}

TEST_F(SteamStandInTest, InstallPageAndGameStartOutsideTheBoxes) {
  WriteScenario(L"[Default]\r\nGameDelayMs=1\r\n");
  // An empty box name starts Steam outside every box; the install address should open the install
  // page for that app id.
  StartSteam(L"", L"steam://install/604118");
  EXPECT_TRUE(WaitFor([] { return SteamEvents(L"Computer", L"install page 604118").size() == 1; }));
  StartSteam(L"");
  ASSERT_TRUE(WaitFor([] { return SteamEvents(L"Computer", L"game started").size() == 1; }));
  ASSERT_TRUE(WaitFor([] { return ListProcessIds(L"VelmoraChronicles.exe").size() == 1; }));
  // An empty box name for the game's process shows that the game runs outside the boxes.
  EXPECT_EQ(ProcessBoxName(ListProcessIds(L"VelmoraChronicles.exe")[0]), L"");
}

}  // namespace
