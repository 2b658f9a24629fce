// The monitor pass against the stand-in Steam and game running for real, in and out of the
// stand-in boxes. Deadlines are driven by passing chosen tick values.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "launcher/window_scan.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "standins/cloister/install.h"
#include "standins/common/box_view.h"
#include "tests/launcher/stand_in_world.h"
#include "ui/message_page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new StandInWorld);

class MonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearSteamEvents();
    WriteScenario(L"[Default]\r\nSignInMs=1\r\nGame=0\r\n");
  }
  void TearDown() override { EndEverything(); }

  // Arms a start of character n as the start flow does.
  static void ArmStart(CharacterState& s, uint64_t now) {
    s.startDeadline = now + 180000;
    s.promptDeadline = now + 300000;
  }

  // Starts character 2's box Steam with a scenario in which it stalls, waits until it has, and
  // arms a start of character 2 at `now`.
  static void StartStalledBoxSteamAndArm(CharacterState& s, uint64_t now) {
    WriteScenario(L"[Default]\r\nSignInMs=1\r\nGame=0\r\nStall=1\r\nStallBackdateS=30\r\n");
    StartSteam(L"VelmoraAccount2");
    ASSERT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"stalled").size() == 1; }));
    ArmStart(s, now);
  }
};

TEST_F(MonitorTest, GamesBelongToCharactersByBox) {
  TestLauncher launcher(2);
  const DWORD outside = StartGame(L"");
  const DWORD second = StartGame(L"VelmoraAccount2");
  const DWORD third = StartGame(L"VelmoraAccount3");
  const DWORD stranger = StartGame(L"OtherBox");
  launcher.page.MonitorPass(false);
  const auto& c = launcher.page.characters;
  EXPECT_EQ(c[1].gameProcessId, outside);
  EXPECT_EQ(c[2].gameProcessId, second);
  EXPECT_EQ(c[3].gameProcessId, third);  // above the count: tracked all the same
  for (int n = 4; n <= 6; ++n) EXPECT_EQ(c[n].gameProcessId, 0u) << n;
  EXPECT_EQ(WindowTitle(FindGameWindow(outside)), L"Velmora Chronicles - Ann");
  EXPECT_EQ(WindowTitle(FindGameWindow(second)), L"Velmora Chronicles - Bo");
  EXPECT_EQ(WindowTitle(FindGameWindow(third)), L"Velmora Chronicles");  // not titled above the count
  EXPECT_EQ(WindowTitle(FindGameWindow(stranger)), L"Velmora Chronicles");
  // Games found without a start write no status.
  EXPECT_EQ(launcher.page.statusText, L"");
}

TEST_F(MonitorTest, FirstOfTwoGamesWinsAndTheOtherIsTakenUpWhenItEnds) {
  TestLauncher launcher(2);
  StartGame(L"VelmoraAccount2");
  StartGame(L"VelmoraAccount2");
  std::vector<DWORD> listed;
  for (DWORD id : ListProcessIds(L"VelmoraChronicles.exe")) listed.push_back(id);
  ASSERT_EQ(listed.size(), 2u);
  launcher.page.settings.closeSteamAfterStart = true;
  launcher.page.MonitorPassAt(false, 1000);
  CharacterState& s = launcher.page.characters[2];
  EXPECT_EQ(s.gameProcessId, listed[0]);
  EXPECT_EQ(s.gameSeenAt, 1000u);
  launcher.page.MonitorPassAt(false, 30000);  // closes the box's Steam once: there is none
  EXPECT_TRUE(s.steamClosed);
  EndProcess(listed[0]);
  launcher.page.MonitorPassAt(false, 40000);
  EXPECT_EQ(s.gameProcessId, listed[1]);
  EXPECT_EQ(s.gameSeenAt, 40000u);
  EXPECT_FALSE(s.steamClosed);
}

// Regression: a closed game's button said "Play" while the status line still had it playing.
TEST_F(MonitorTest, StatusLineChangesWithTheButtonWhenAGameEnds) {
  TestLauncher launcher(3);
  Launcher& page = launcher.page;
  const DWORD game = StartGame(L"VelmoraAccount3");
  ArmStart(page.characters[3], 1000);
  page.MonitorPassAt(false, 2000);
  EXPECT_EQ(page.statusText, L"Cy is playing. Its window has its name at the top.");
  EndProcess(game);
  page.MonitorPassAt(false, 3000);
  EXPECT_EQ(page.buttons[2].label, L"\u25B6  Play Cy");
  EXPECT_EQ(page.statusText, L"The game of Cy has ended.");
  EXPECT_EQ(page.texts[page.texts.size() - 2].text, L"The game of Cy has ended.");  // and the page shows it
  // Another game ending leaves a line that speaks of someone else alone.
  const DWORD first = StartGame(L"");
  page.MonitorPassAt(false, 4000);
  page.statusText = L"Saved.";
  EndProcess(first);
  page.MonitorPassAt(false, 5000);
  EXPECT_EQ(page.statusText, L"Saved.");
}

TEST_F(MonitorTest, TitleIsSetOnceAndAgainOnlyWhenTheGameChangesIt) {
  TestLauncher launcher(2);
  const DWORD game = StartGame(L"VelmoraAccount2", L"--title=Loading --retitle-after=1500 --retitle=Lobby");
  HWND window = FindGameWindow(game);
  launcher.page.MonitorPass(false);
  EXPECT_EQ(WindowTitle(window), L"Velmora Chronicles - Bo");
  // The platform's marks around the wanted title count as right: the pass leaves them.
  SetWindowTextW(window, L"[#] Velmora Chronicles - Bo [#]");
  launcher.page.MonitorPass(false);
  EXPECT_EQ(WindowTitle(window), L"[#] Velmora Chronicles - Bo [#]");
  ASSERT_TRUE(WaitFor([&] { return WindowTitle(window) == L"Lobby"; }));
  launcher.page.MonitorPass(false);
  EXPECT_EQ(WindowTitle(window), L"Velmora Chronicles - Bo");
}

TEST_F(MonitorTest, HungGameWindowKeepsItsTitleUntilItAnswersAgain) {
  testing_support::ScratchFolder dir;
  const std::wstring hang = dir / L"hang";
  TestLauncher launcher(2);
  const DWORD game = StartGame(L"", L"--hang-file=\"" + hang + L"\"");
  HWND window = FindGameWindow(game);
  ASSERT_TRUE(testing_support::WriteBytes(hang, "x"));
  Sleep(300);  // the game's thread is asleep now
  const ULONGLONG before = GetTickCount64();
  launcher.page.MonitorPass(false);
  // Generous bound: the pass waits at most 500 ms for the window, never for the hung game.
  EXPECT_LT(GetTickCount64() - before, 4000u);
  EXPECT_EQ(launcher.page.characters[1].gameProcessId, game);
  DeleteFileW(hang.c_str());
  ASSERT_TRUE(WaitFor([&] {
    launcher.page.MonitorPass(false);
    return WindowTitle(window) == L"Velmora Chronicles - Ann";
  }));
}

TEST_F(MonitorTest, PopUpsAreClosedOnlyBeforeThePromptDeadline) {
  WriteScenario(L"[Default]\r\nSignInMs=1\r\nGame=0\r\nPopUps=Friends List@0,What's New@0,Special Offers@0,Valve Hardware Survey@0\r\n");
  TestLauncher launcher(2);
  StartSteam(L"VelmoraAccount2");
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Valve Hardware Survey") != nullptr; }));
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Friends List") != nullptr; }));
  CharacterState& s = launcher.page.characters[2];
  const uint64_t start = 1000000;
  ArmStart(s, start);
  launcher.page.MonitorPassAt(false, start + 360000);  // six minutes on: past the prompt deadline
  Sleep(300);
  EXPECT_TRUE(SteamEvents(L"VelmoraAccount2", L"closed").empty());
  ArmStart(s, start);
  launcher.page.MonitorPassAt(false, start + 240000);  // four minutes on
  EXPECT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"closed").size() == 4; }));
  for (const wchar_t* title : {L"Friends List", L"What's New", L"Special Offers", L"Valve Hardware Survey"}) {
    EXPECT_EQ(SteamEvents(L"VelmoraAccount2", std::wstring(L"closed ") + title).size(), 1u) << title;
  }
}

TEST_F(MonitorTest, ServiceErrorIsAnsweredThreeTimesThenClosed) {
  WriteScenario(L"[Default]\r\nSignInMs=1\r\nGame=0\r\nPopUps=Steam Service Error@0\r\nServiceErrorRepeats=9\r\n");
  TestLauncher launcher(2);
  StartSteam(L"VelmoraAccount2");
  for (int pass = 1; pass <= 4; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Steam Service Error") != nullptr; }));
    launcher.page.MonitorPass(false);
    const size_t cancels = pass <= 3 ? pass : 3;
    EXPECT_TRUE(WaitFor([&] { return SteamEvents(L"VelmoraAccount2", L"cancelled").size() == cancels; }));
  }
  EXPECT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"closed Steam Service Error").size() == 1; }));
  EXPECT_EQ(launcher.page.characters[2].serviceErrorCount, 0);
}

TEST_F(MonitorTest, BoxSteamIsMinimisedOnceWhileItsGameRuns) {
  WriteScenario(L"[Default]\r\nSignInMs=1\r\nMainWindow=1\r\nGameDelayMs=1\r\n");
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  const uint64_t now = GetTickCount64();
  ArmStart(s, now);
  StartSteam(L"VelmoraAccount2");
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Steam") != nullptr; }));
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Velmora Chronicles") != nullptr; }));
  launcher.page.MonitorPass(false);
  ASSERT_NE(s.gameProcessId, 0u);
  EXPECT_EQ(launcher.page.statusText, L"Bo is playing. Its window has its name at the top.");
  launcher.page.MonitorPass(false);
  EXPECT_TRUE(s.steamMinimized);
  EXPECT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"minimized Steam").size() == 1; }));
  ShowWindow(FindBoxedWindow(L"VelmoraAccount2", L"Steam"), SW_RESTORE);
  launcher.page.MonitorPass(false);
  Sleep(300);
  EXPECT_EQ(SteamEvents(L"VelmoraAccount2", L"minimized Steam").size(), 1u);
}

TEST_F(MonitorTest, SignInShowsOnTheButtonExactlyWhileItsWindowIsUp) {
  WriteScenario(L"[Default]\r\nSignInMs=0\r\nGame=0\r\n");
  // A box's Steam sees the computer's remembered account until the box's copy is deleted.
  standin::AddWhiteout(BoxRootFolder(BoxName(2)), SteamFolder() + L"\\config\\loginusers.vdf");
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  ArmStart(s, GetTickCount64());
  StartSteam(L"VelmoraAccount2");
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Sign in to Steam") != nullptr; }));
  launcher.page.MonitorPass(false);
  EXPECT_TRUE(s.signInShown);
  EXPECT_EQ(launcher.page.buttons[1].sublabel, L"Steam wants you to sign in - see its window");
  PostMessageW(FindBoxedWindow(L"VelmoraAccount2", L"Sign in to Steam"), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Sign in to Steam") == nullptr; }));
  launcher.page.MonitorPass(false);
  EXPECT_FALSE(s.signInShown);
  EXPECT_EQ(launcher.page.buttons[1].sublabel, L"This can take a minute");
}

TEST_F(MonitorTest, ComputersSteamSignInShowsOnCharacterOnesButtonDuringItsStart) {
  WNDCLASSW sdl{};
  sdl.lpfnWndProc = DefWindowProcW;
  sdl.hInstance = GetModuleHandleW(nullptr);
  sdl.lpszClassName = L"SDL_app";
  RegisterClassW(&sdl);
  HWND signIn = CreateWindowExW(WS_EX_NOACTIVATE, L"SDL_app", L"Sign in to Steam", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr, sdl.hInstance, nullptr);
  ASSERT_NE(signIn, nullptr);
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[1];
  launcher.page.MonitorPass(false);
  EXPECT_FALSE(s.signInShown);  // no start under way: not this character's business
  ArmStart(s, GetTickCount64());
  launcher.page.MonitorPass(false);
  EXPECT_TRUE(s.signInShown);
  EXPECT_EQ(launcher.page.buttons[0].sublabel, L"Steam wants you to sign in - see its window");
  DestroyWindow(signIn);
  launcher.page.MonitorPass(false);
  EXPECT_FALSE(s.signInShown);
}

TEST_F(MonitorTest, StartIsDeclaredFailedAfterThreeMinutesAndALateGameIsStillTakenUp) {
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  const uint64_t start = 5000000;
  ArmStart(s, start);
  launcher.page.MonitorPassAt(false, start + 180000);
  EXPECT_EQ(s.startDeadline, start + 180000);  // not yet: the deadline must lie before now
  launcher.page.MonitorPassAt(false, start + 180001);
  EXPECT_EQ(s.startDeadline, 0u);
  EXPECT_TRUE(s.startTimedOut);
  EXPECT_EQ(launcher.page.statusText, L"Bo did not start. Look for a Steam window that asks something, or press its button again.");
  EXPECT_EQ(launcher.page.buttons[1].label, L"\u25B6  Play Bo");
  const DWORD game = StartGame(L"VelmoraAccount2");
  launcher.page.MonitorPassAt(false, start + 400000);
  EXPECT_EQ(s.gameProcessId, game);
  EXPECT_EQ(launcher.page.buttons[1].label, L"Bo is playing");
}

TEST_F(MonitorTest, StalledBoxSteamIsRestartedAtMostTwice90SecondsApart) {
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  const uint64_t now = 10000000;
  ASSERT_NO_FATAL_FAILURE(StartStalledBoxSteamAndArm(s, now));
  const uint64_t ticks[] = {now, now + 1000, now + 89999, now + 90000, now + 181000, now + 290000};
  const int restarts[] = {1, 1, 1, 2, 2, 2};
  for (size_t i = 0; i < std::size(ticks); ++i) {
    SCOPED_TRACE(i);
    launcher.page.MonitorPassAt(false, ticks[i]);
    EXPECT_EQ(s.restartCount, restarts[i]);
    if (ticks[i] == now + 90000) {
      EXPECT_EQ(launcher.page.statusText, L"Starting Bo... almost there.");
      EXPECT_EQ(s.startDeadline, now + 90000 + 180000);
      EXPECT_EQ(s.nextStallCheck, now + 90000 + 90000);
    }
    // Each restart starts a fresh Steam in the box, which stalls again.
    EXPECT_TRUE(WaitFor([&] { return SteamEvents(L"VelmoraAccount2", L"stalled").size() == size_t(restarts[i]) + 1; }));
  }
  // The second restart armed the start anew until now + 270000, which the last pass passed.
  EXPECT_EQ(s.startDeadline, 0u);
  EXPECT_TRUE(s.startTimedOut);
  EXPECT_EQ(SteamEvents(L"VelmoraAccount2", L"started -silent -applaunch 604118").size(), 3u);
}

// A pass past character 2's deadline, with its Steam stalled, that must leave the character
// alone: no restart, the deadline and the status line as they were, one start of the game.
void ExpectPassLeavesCharacterTwoAlone(Launcher& page, uint64_t now) {
  const CharacterState& s = page.characters[2];
  page.statusText = L"before";
  page.MonitorPassAt(false, now + 180001);
  EXPECT_EQ(s.restartCount, 0);
  EXPECT_EQ(s.startDeadline, now + 180000);
  EXPECT_FALSE(s.startTimedOut);
  EXPECT_EQ(page.statusText, L"before");
  EXPECT_EQ(SteamEvents(L"VelmoraAccount2", L"started -silent -applaunch 604118").size(), 1u);
}

// While a new start of the character waits on the platform, an earlier start's expired deadline
// and its stalled Steam are left to that start: the pass neither ends the start nor restarts Steam.
TEST_F(MonitorTest, PassLeavesTheCharacterWhoseStartIsUnderWayAlone) {
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  const uint64_t now = 10000000;
  ASSERT_NO_FATAL_FAILURE(StartStalledBoxSteamAndArm(s, now));
  launcher.page.characterStarting = 2;
  ExpectPassLeavesCharacterTwoAlone(launcher.page, now);

  // Once the start is over, the next pass deals with the character as before.
  launcher.page.characterStarting = 0;
  launcher.page.MonitorPassAt(false, now + 180001);
  EXPECT_EQ(s.startDeadline, 0u);
  EXPECT_TRUE(s.startTimedOut);
}

// While a restart or a sign-out works on a box off the window's thread, the passes that run
// meanwhile leave that character alone: its deadline does not run out under the wait, and its
// stalled Steam, not yet ended, is not restarted a second time.
TEST_F(MonitorTest, PassLeavesTheCharacterWhoseBoxAWaitWorksOnAlone) {
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  const uint64_t now = 10000000;
  ASSERT_NO_FATAL_FAILURE(StartStalledBoxSteamAndArm(s, now));
  launcher.page.boxWaitUnderWay[2] = true;
  ExpectPassLeavesCharacterTwoAlone(launcher.page, now);

  launcher.page.boxWaitUnderWay[2] = false;
  launcher.page.MonitorPassAt(false, now + 1000);
  EXPECT_EQ(s.restartCount, 1);
  EXPECT_FALSE(launcher.page.boxWaitUnderWay[2]);  // the restart is over once the pass returns
  EXPECT_EQ(launcher.page.waitsUnderWay, 0);
}

// The restart of a stalled box Steam waits on the platform off the window's thread: the window
// goes on handling its messages meanwhile (a close among them), the close is held until the
// restart is over, and then ends the launcher.
TEST_F(MonitorTest, CloseDuringASlowRestartEndsTheLauncherAfterIt) {
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  const uint64_t now = 10000000;
  ASSERT_NO_FATAL_FAILURE(StartStalledBoxSteamAndArm(s, now));
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe /terminate", L"1500"));
  PostMessageW(launcher.page.hwnd, WM_CLOSE, 0, 0);  // waits in the queue for the pass
  launcher.page.MonitorPassAt(false, now);
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe /terminate", L""));
  EXPECT_EQ(s.restartCount, 1);
  EXPECT_FALSE(IsWindow(launcher.page.hwnd)) << "the close was not handled while the restart waited";
  MSG quit = {};
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the launcher's loop would end
  // The restart asked the platform to run Steam again, which comes up in its own time.
  EXPECT_TRUE(WaitFor([] { return SteamEvents(L"VelmoraAccount2", L"started -silent -applaunch 604118").size() == 2; }));
  EXPECT_EQ(launcher.page.waitsUnderWay, 0);
}

TEST_F(MonitorTest, CloseSteamOptionEndsOnlyThatBoxsSteamOncePerGame) {
  WriteScenario(L"[Default]\r\nSignInMs=1\r\nGameDelayMs=1\r\nHelpers=steamwebhelper.exe,gameoverlayui64.exe\r\n");
  TestLauncher launcher(3);
  launcher.page.settings.closeSteamAfterStart = true;
  StartSteam(L"VelmoraAccount2");
  StartSteam(L"VelmoraAccount3", L"-silent");
  StartSteam(L"");
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(L"VelmoraAccount2", L"Velmora Chronicles") != nullptr; }));
  ASSERT_TRUE(WaitFor([] { return ListProcessIds(L"steamwebhelper.exe").size() == 3; }));
  CharacterState& s = launcher.page.characters[2];
  launcher.page.MonitorPassAt(false, 100000);
  ASSERT_NE(s.gameProcessId, 0u);
  launcher.page.MonitorPassAt(false, 119999);
  EXPECT_FALSE(s.steamClosed);
  launcher.page.MonitorPassAt(false, 120000);
  EXPECT_TRUE(s.steamClosed);
  EXPECT_EQ(launcher.page.statusText, L"The extra Steam of Bo was closed to save memory; its game plays on.");
  EXPECT_TRUE(WaitFor([] { return ListProcessIds(L"steamwebhelper.exe").size() == 2; }));
  EXPECT_EQ(ListProcessIds(L"steam.exe").size(), 2u);     // box 3's and the computer's
  const auto games = ListProcessIds(L"VelmoraChronicles.exe");
  EXPECT_NE(std::find(games.begin(), games.end(), s.gameProcessId), games.end());  // the game plays on
  launcher.page.statusText.clear();
  launcher.page.MonitorPassAt(false, 200000);
  EXPECT_EQ(launcher.page.statusText, L"");
}

TEST_F(MonitorTest, SameAccountWarningComesOncePerCharacterAfterItsStart) {
  TestLauncher launcher(2);
  const std::wstring logins = MapIntoBox(BoxRootFolder(BoxName(2)), SteamFolder() + L"\\config\\loginusers.vdf",
                                         KnownFolder(FOLDERID_Profile));
  ASSERT_FALSE(logins.empty());
  ASSERT_TRUE(CreateFolders(ParentFolder(logins)));
  ASSERT_TRUE(WriteWholeFile(logins, "\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"Usual.Account\"\n\t}\n}\n"));
  CharacterState& s = launcher.page.characters[2];
  ArmStart(s, GetTickCount64());
  EXPECT_EQ(HeadingOfMessageDuring([&] { launcher.page.MonitorPass(false); }), L"");  // the start is not over yet
  EXPECT_FALSE(s.accountChecked);
  StartGame(L"VelmoraAccount2");  // the game ends the start in the pass that sees it
  EXPECT_EQ(HeadingOfMessageDuring([&] { launcher.page.MonitorPass(false); }), L"Bo uses your usual Steam account");
  EXPECT_TRUE(s.accountChecked);
  EXPECT_EQ(HeadingOfMessageDuring([&] { launcher.page.MonitorPass(false); }), L"");
}

// While the usual-account warning is up: a pass notes what it saw, and the monitor's timer
// passes that the warning's loop runs meanwhile are watched through character 4.
Launcher* g_watched = nullptr;
std::wstring g_warningHeading;
bool g_passRanWhileUp = false;
ULONGLONG g_closeBy = 0;

void CALLBACK WatchWarning(HWND, UINT, UINT_PTR, DWORD) {
  HWND window = FindWindowW(ui::kPageClassName, L"Velmora Dodududi");
  if (!window) return;
  CharacterState& watched = g_watched->characters[4];
  if (g_closeBy == 0) {
    g_warningHeading = reinterpret_cast<ui::MessagePage*>(GetWindowLongPtrW(window, GWLP_USERDATA))->heading;
    watched.startDeadline = 1;  // a start that ran out long ago: the next pass ends it
    g_closeBy = GetTickCount64() + 5000;
    return;
  }
  g_passRanWhileUp = watched.startTimedOut;
  if (g_passRanWhileUp || GetTickCount64() > g_closeBy) PostMessageW(window, WM_CLOSE, 0, 0);
}

size_t BoxSteamCount(const std::wstring& box) {
  size_t count = 0;
  for (DWORD id : ListProcessIds(L"steam.exe")) count += ProcessBoxName(id) == box;
  return count;
}

// Regression: the warning was raised inside the pass, whose modal loop ran timer passes nested
// in it. The outer pass then went on with its own older "now" against the time a nested pass
// had stored for a new game, and the unsigned difference wrapped: that box's Steam was ended
// at once instead of 20 seconds after its game started.
TEST_F(MonitorTest, WarningComesAfterThePassAndTheMonitorGoesOnWhileItIsUp) {
  TestLauncher launcher(3);
  launcher.page.settings.closeSteamAfterStart = true;
  const std::wstring logins = MapIntoBox(BoxRootFolder(BoxName(2)), SteamFolder() + L"\\config\\loginusers.vdf",
                                         KnownFolder(FOLDERID_Profile));
  ASSERT_TRUE(CreateFolders(ParentFolder(logins)));
  ASSERT_TRUE(WriteWholeFile(logins, "\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"usual.account\"\n\t}\n}\n"));
  StartGame(L"VelmoraAccount2");
  StartSteam(L"VelmoraAccount3", L"-silent");
  ASSERT_TRUE(WaitFor([] { return BoxSteamCount(L"VelmoraAccount3") == 1; }));
  StartGame(L"VelmoraAccount3");

  g_watched = &launcher.page;
  g_warningHeading.clear();
  g_passRanWhileUp = false;
  g_closeBy = 0;
  SetTimer(launcher.page.hwnd, 1, 100, nullptr);  // the monitor's timer, as the launcher sets it
  const UINT_PTR watch = SetTimer(nullptr, 0, 150, WatchWarning);
  launcher.page.MonitorPass(false);
  KillTimer(nullptr, watch);
  KillTimer(launcher.page.hwnd, 1);

  EXPECT_EQ(g_warningHeading, L"Bo uses your usual Steam account");
  EXPECT_TRUE(g_passRanWhileUp) << "timer passes run while the warning is up";
  const CharacterState& third = launcher.page.characters[3];
  EXPECT_NE(third.gameProcessId, 0u);
  EXPECT_FALSE(third.steamClosed) << "its game has run for a moment only";
  EXPECT_EQ(BoxSteamCount(L"VelmoraAccount3"), 1u);
}

}  // namespace
