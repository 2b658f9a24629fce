// The character start flow against the stand-in platform, Steam and game: which message each
// missing piece brings, what is started, logged and armed, and "Play all" stopping early.
// Boxes are readied by hand here; the readying run itself is covered end to end.

#include <gtest/gtest.h>

#include <memory>


#include "launcher/window_scan.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/launcher/stand_in_world.h"

using namespace shared;

namespace {

using namespace launcher_testing;

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new StandInWorld);

void ReadyBox(int n, const char* account) {
  const std::wstring marker = BoxPath(n, BoxReadyMarkerPath());
  ASSERT_TRUE(CreateFolders(ParentFolder(marker)));
  ASSERT_TRUE(WriteWholeFile(marker, "ready"));
  if (!account) return;
  const std::wstring logins = BoxPath(n, SteamFolder() + L"\\config\\loginusers.vdf");
  ASSERT_TRUE(CreateFolders(ParentFolder(logins)));
  ASSERT_TRUE(WriteWholeFile(logins, std::string("\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"") + account +
                                         "\"\n\t}\n}\n"));
}

bool SteamRunsIn(const std::wstring& box) {
  for (DWORD id : ListProcessIds(L"steam.exe")) {
    if (ToLower(ProcessBoxName(id)) == ToLower(box)) return true;
  }
  return false;
}

size_t CountLogLines(const std::wstring& text) {
  const std::wstring log = ReadTextFile(LogFilePath());
  size_t count = 0;
  for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

// A file of the stand-in world moved away for the length of a test.
struct MovedAway {
  explicit MovedAway(std::wstring path) : path(std::move(path)) {
    EXPECT_TRUE(MoveFileW(this->path.c_str(), (this->path + L".away").c_str()));
  }
  ~MovedAway() { MoveFileW((path + L".away").c_str(), path.c_str()); }
  std::wstring path;
};

class StartFlowTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearSteamEvents();
    WriteScenario(L"[Default]\r\nSignInMs=1\r\nGame=0\r\n");
  }
  void TearDown() override {
    standin::StartStandinService();
    EndEverything();
  }
  static bool NotArmed(const CharacterState& s) { return s.startDeadline == 0 && s.promptDeadline == 0; }
};

TEST_F(StartFlowTest, MissingPiecesShowTheirMessageAndStartNothing) {
  struct Case {
    const char* what;
    int character;
    std::wstring heading;
  };
  for (const Case& c : {Case{"steam", 1, L"Steam is not installed"}, Case{"steam", 2, L"Steam is not installed"},
                        Case{"game", 1, L"Velmora Chronicles is not installed yet"},
                        Case{"game", 2, L"Velmora Chronicles is not installed yet"},
                        Case{"platform", 2, L"Something is missing"}}) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.character));
    TestLauncher launcher(2);
    launcher.page.statusText = L"before";
    std::unique_ptr<MovedAway> moved;
    if (std::string(c.what) == "steam") moved = std::make_unique<MovedAway>(StandInWorld::Steam().steamExe);
    if (std::string(c.what) == "game") moved = std::make_unique<MovedAway>(StandInWorld::Steam().gameExe);
    if (std::string(c.what) == "platform") {
      ASSERT_TRUE(standin::StopStandinService());
    }
    bool result = true;
    EXPECT_EQ(HeadingOfMessageDuring([&] { result = launcher.page.StartCharacter(c.character); }), c.heading);
    EXPECT_FALSE(result);
    EXPECT_TRUE(NotArmed(launcher.page.characters[c.character]));
    EXPECT_EQ(launcher.page.statusText, L"before");
    EXPECT_TRUE(ListProcessIds(L"steam.exe").empty());
    EXPECT_FALSE(IsBoxReady(2));
    standin::StartStandinService();
  }
}

// While a start waits, or a box is restarted or signed out off the window's thread, the window
// answers clicks: none of them starts a character (a start would use the window the start still
// uses, or the box the wait works on), and a close is kept for when the work is over.
TEST_F(StartFlowTest, NothingStartsAndNothingClosesWhileWorkIsUnderWay) {
  struct Case {
    const char* why;
    void (*hold)(Launcher& page, bool on);
    bool startRefused;  // StartCharacter itself refuses, not only the buttons
  };
  const Case cases[] = {
      {"a start of character 2 waits", [](Launcher& page, bool on) { page.characterStarting = on ? 2 : 0; }, true},
      {"a box wait runs off the window's thread", [](Launcher& page, bool on) { page.waitsUnderWay = on ? 1 : 0; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestLauncher launcher(2);
    c.hold(launcher.page, true);
    for (int id : {kCharacterButtonBase + 1, kCharacterButtonBase + 2, int{kPlayAllButton}}) launcher.page.OnButton(id);
    if (c.startRefused) {
      EXPECT_FALSE(launcher.page.StartCharacter(1));
    }
    EXPECT_TRUE(NotArmed(launcher.page.characters[1]));
    EXPECT_TRUE(NotArmed(launcher.page.characters[2]));
    EXPECT_TRUE(ListProcessIds(L"steam.exe").empty());
    launcher.page.OnClose();
    EXPECT_TRUE(IsWindow(launcher.page.hwnd));
    EXPECT_TRUE(launcher.page.closeAfterStart);
    c.hold(launcher.page, false);
    launcher.page.closeAfterStart = false;
  }
}

TEST_F(StartFlowTest, CharacterOneStartsWithoutThePlatform) {
  ASSERT_TRUE(standin::StopStandinService());
  TestLauncher launcher(2);
  const size_t before = CountLogLines(L"play character 1 in the computer's Steam");
  EXPECT_EQ(HeadingOfMessageDuring([&] { EXPECT_TRUE(launcher.page.StartCharacter(1)); }), L"");
  const CharacterState& s = launcher.page.characters[1];
  EXPECT_GT(s.startDeadline, GetTickCount64() + 170000);
  EXPECT_GT(s.promptDeadline, s.startDeadline + 110000);
  EXPECT_EQ(launcher.page.statusText, L"Starting Ann... Steam is opening the game.");
  EXPECT_EQ(CountLogLines(L"play character 1 in the computer's Steam"), before + 1);
  EXPECT_TRUE(WaitFor([] { return !SteamEvents(L"Computer", L"started -silent -applaunch 604118").empty(); }));
}

TEST_F(StartFlowTest, PlayingCharacterIsBroughtForward) {
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  s.gameProcessId = StartGame(BoxName(2));
  s.restartCount = 1;
  EXPECT_TRUE(launcher.page.StartCharacter(2));
  EXPECT_EQ(launcher.page.statusText, L"Bo is already playing: here is its window.");
  EXPECT_EQ(s.restartCount, 1);
  EXPECT_TRUE(NotArmed(s));
  EXPECT_FALSE(SteamRunsIn(BoxName(2)));
}

// Another program's window to the front, as a click on it would: joined to the input of the
// thread in front, which is how this process may do it once it is no longer in front itself.
void PutInFront(HWND window) {
  const DWORD own = GetCurrentThreadId();
  const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const bool joined = front != 0 && front != own && AttachThreadInput(own, front, TRUE);
  SetForegroundWindow(window);
  if (joined) AttachThreadInput(own, front, FALSE);
}

// "Here is its window" puts the game window in front for real: from behind another program's
// window, and from the taskbar when it was minimised.
TEST_F(StartFlowTest, PressOnAPlayingCharacterPutsItsGameWindowInFront) {
  TestLauncher launcher(2);
  Launcher& page = launcher.page;
  const DWORD game = StartGame(BoxName(2));
  page.characters[2].gameProcessId = game;
  HWND window = FindGameWindow(game);
  ASSERT_NE(window, nullptr);
  HWND other = FindGameWindow(StartGame(L""));
  ASSERT_NE(other, nullptr);
  struct Case {
    bool minimised;
    const char* why;
  } cases[] = {{false, "another program's window in front"}, {true, "the game minimised"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PutInFront(other);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == other; }));
    if (c.minimised) {
      ShowWindow(window, SW_MINIMIZE);
      ASSERT_TRUE(WaitFor([&] { return IsIconic(window) != FALSE; }));
    }
    page.OnButton(102);
    EXPECT_EQ(page.statusText, L"Bo is already playing: here is its window.");
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }, 3000));
    EXPECT_FALSE(IsIconic(window));
  }
}

TEST_F(StartFlowTest, FirstSignInExplainedBeforeSteamStarts) {
  ReadyBox(2, nullptr);
  TestLauncher launcher(2);
  bool result = true;
  // Closed without a choice: like "Not now".
  EXPECT_EQ(HeadingOfMessageDuring([&] { result = launcher.page.StartCharacter(2); }), L"First time for Bo");
  EXPECT_FALSE(result);
  EXPECT_TRUE(NotArmed(launcher.page.characters[2]));
  EXPECT_FALSE(SteamRunsIn(BoxName(2)));
}

TEST_F(StartFlowTest, RememberedAccountStartsTheBoxSteamWithoutAMessage) {
  ReadyBox(2, "second.account");
  TestLauncher launcher(2);
  CharacterState& s = launcher.page.characters[2];
  s.restartCount = 2;
  s.serviceErrorCount = 3;
  s.accountChecked = true;
  const size_t before = CountLogLines(L"play character 2 in VelmoraAccount2");
  EXPECT_EQ(HeadingOfMessageDuring([&] { EXPECT_TRUE(launcher.page.StartCharacter(2)); }), L"");
  EXPECT_EQ(CountLogLines(L"play character 2 in VelmoraAccount2"), before + 1);
  EXPECT_NE(s.startDeadline, 0u);
  EXPECT_EQ(s.restartCount, 0);
  EXPECT_EQ(s.serviceErrorCount, 0);
  EXPECT_TRUE(s.accountChecked);  // kept: only the monitor resets it
  EXPECT_EQ(launcher.page.statusText, L"Starting Bo... Steam is opening the game.");
  EXPECT_TRUE(WaitFor([] { return SteamRunsIn(BoxName(2)); }));
}

TEST_F(StartFlowTest, TimedOutStartEndsABoxSteamWaitingAtTheLicence) {
  ReadyBox(2, "second.account");
  const std::wstring line = L"the Steam of VelmoraAccount2 still waits after the EULA: starting it again";
  for (bool steamRuns : {false, true}) {
    SCOPED_TRACE(steamRuns ? "a waiting Steam runs" : "no Steam runs");
    EndEverything();
    ReadyBox(2, "second.account");
    WriteScenario(L"[Default]\r\nSignInMs=1\r\nGame=0\r\nStall=1\r\n");
    if (steamRuns) {
      StartSteam(BoxName(2));
      ASSERT_TRUE(WaitFor([] { return SteamRunsIn(BoxName(2)); }));
    }
    ClearSteamEvents();
    TestLauncher launcher(2);
    launcher.page.characters[2].startTimedOut = true;
    const size_t before = CountLogLines(line);
    EXPECT_TRUE(launcher.page.StartCharacter(2));
    EXPECT_EQ(CountLogLines(line), before + (steamRuns ? 1 : 0));
    EXPECT_FALSE(launcher.page.characters[2].startTimedOut);
  }
}

TEST_F(StartFlowTest, PlayAllSkipsStartedCharactersAndStopsAtTheFirstRefusal) {
  ReadyBox(2, nullptr);  // its first-time message is closed without "Continue"
  ReadyBox(3, "third.account");
  TestLauncher launcher(3);
  launcher.page.characters[1].startDeadline = GetTickCount64() + 100000;  // already starting
  EXPECT_EQ(HeadingOfMessageDuring([&] { launcher.page.PlayAll(); }), L"First time for Bo");
  EXPECT_TRUE(SteamEvents(L"Computer", L"started").empty());
  EXPECT_TRUE(NotArmed(launcher.page.characters[2]));
  EXPECT_TRUE(NotArmed(launcher.page.characters[3]));
  EXPECT_FALSE(SteamRunsIn(BoxName(3)));
}

}  // namespace
