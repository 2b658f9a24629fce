// The options page's switches at work in the real launcher, used from outside as a person
// would: "Play all" one character after another, a character started from its own shortcut
// or command line into the running launcher, and the shortcuts following the names.

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "launcher/launcher_page.h"
#include "launcher/paced_start.h"
#include "launcher/settings_page.h"
#include "launcher/tray_icon.h"
#include "shared/character_shortcuts.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/settings.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/e2e/launcher_driver.h"
#include "tests/launcher/stand_in_world.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;

struct ComScope {
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};
using namespace e2e;

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new StandInWorld);

constexpr wchar_t kBox2[] = L"VelmoraAccount2";
constexpr wchar_t kSecondAccount[] = L"second.account";
const std::wstring kPlayOne = L"play character 1 in the computer's Steam";
const std::wstring kPlayTwo = L"play character 2 in VelmoraAccount2";


HWND ComputerGameWindow() {
  for (DWORD id : ListProcessIds(L"VelmoraChronicles.exe")) {
    if (!ProcessBoxName(id).empty()) continue;
    HWND window = FindWindowW(nullptr, L"Velmora Chronicles - Character 1");
    if (!window) window = FindWindowW(nullptr, L"Velmora Chronicles");
    if (window && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

class Switches : public testing::Test {
 protected:
  void SetUp() override {
    EndEverything();
    standin::StartStandinService();
    DeleteFileW(SettingsFilePath().c_str());
    ClearSteamEvents();
    standin::ClearCallLog();
    standin::SetStandinControl(L"Hang", L"Portal.exe", L"");
    ASSERT_TRUE(e2e::ReadyBox(kBox2, kSecondAccount));
    settings = LoadSettings();
    logStart = LogSize();
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const std::wstring& line : Log()) std::printf("log: %s\n", WideToUtf8(line).c_str());
    }
    launcher.End();
    EndEverything();
    standin::StartStandinService();
    DeleteFileW(SettingsFilePath().c_str());
  }

  // The computer's Steam behaves as `computer` says (a scenario section), box 2's Steam plainly.
  void Scenario(const std::wstring& computer) {
    WriteScenario(L"[Default]\r\nSignInMs=1\r\n[Computer]\r\n" + computer + L"[" + kBox2 + L"]\r\nAccount=" +
                  kSecondAccount + L"\r\n");
  }
  void StartWith(const Settings& wanted) {
    settings = wanted;
    SaveSettings(settings);
    ASSERT_TRUE(launcher.Start());
  }
  void Click(int id) { ClickAt(launcher.window, LauncherButtonRect(settings, id)); }
  std::vector<std::wstring> Log() const { return LogLinesSince(logStart); }
  bool Answers() const {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(launcher.window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
  }
  // Polls until `condition` holds, asking the window each time whether it answers.
  bool WaitAnswering(const std::function<bool()>& condition, DWORD timeoutMs) {
    return WaitFor([&] {
      ++probes;
      if (!Answers()) ++unanswered;
      return condition();
    }, timeoutMs);
  }

  LauncherRun launcher;
  Settings settings;
  size_t logStart = 0;
  int probes = 0;
  int unanswered = 0;
};

TEST_F(Switches, OneAfterAnotherStartsTheNextOnceTheGameWindowIsUp) {
  // Character 1's game window comes up well after the ten seconds that are waited anyway.
  Scenario(L"GameDelayMs=15000\r\n");
  Settings wanted = LoadSettings();
  wanted.startOneAfterAnother = true;
  StartWith(wanted);
  Click(kPlayAllButton);
  ASSERT_TRUE(WaitAnswering([&] { return CountLines(Log(), kPlayOne) == 1; }, 30000));
  const ULONGLONG firstStart = GetTickCount64();
  EXPECT_TRUE(WaitAnswering([&] { return CountLines(Log(), L"character 2 starts when character 1's game is up") == 1; },
                            5000));
  SaveScreenshot(launcher.window, L"paced-waiting");

  bool windowUpAtSecondStart = false;
  ASSERT_TRUE(WaitAnswering([&] {
    if (CountLines(Log(), kPlayTwo) == 0) return false;
    windowUpAtSecondStart = ComputerGameWindow() != nullptr;
    return true;
  }, 60000));
  EXPECT_TRUE(windowUpAtSecondStart) << "character 2 started before character 1's game window was up";
  EXPECT_GE(GetTickCount64() - firstStart, 14000u);
  EXPECT_EQ(CountLines(Log(), L"character 2 starts now: character 1's game window is up"), 1u);
  EXPECT_GT(probes, 20);
  EXPECT_EQ(unanswered, 0);
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
}

TEST_F(Switches, OneAfterAnotherGivesUpOnAWindowThatNeverComesAtTheCap) {
  // The game runs but never shows a window; in the short-deadline build the cap is 6 s.
  Scenario(L"GameArgs=--hidden\r\n");
  Settings wanted = LoadSettings();
  wanted.startOneAfterAnother = true;
  launcher.exe = ShortDeadlinesLauncherPath();
  StartWith(wanted);
  Click(kPlayAllButton);
  ASSERT_TRUE(WaitAnswering([&] { return CountLines(Log(), kPlayOne) == 1; }, 30000));
  const ULONGLONG firstStart = GetTickCount64();
  ASSERT_TRUE(WaitAnswering([&] { return CountLines(Log(), kPlayTwo) == 1; }, 60000));
  EXPECT_GE(GetTickCount64() - firstStart + 1000, 180000u / 30);
  EXPECT_EQ(CountLines(Log(), L"character 2 starts now: character 1's game window did not come up in time"), 1u);
  EXPECT_EQ(unanswered, 0);
}

TEST_F(Switches, OneAfterAnotherIsLeftBySecondPressOrByClosing) {
  Scenario(L"Game=0\r\n");  // character 1's game never comes
  Settings wanted = LoadSettings();
  wanted.startOneAfterAnother = true;
  StartWith(wanted);
  Click(kPlayAllButton);
  ASSERT_TRUE(WaitAnswering([&] { return CountLines(Log(), L"character 2 starts when character 1's game is up") == 1; },
                            30000));
  Click(kPlayAllButton);
  ASSERT_TRUE(WaitAnswering(
      [&] { return CountLines(Log(), L"the paced start of character 2 was left: nobody new starts") == 1; }, 10000));
  WaitFor([] { return false; }, 12000);  // longer than the gap: still nobody new
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 0u);
  EXPECT_EQ(CountLines(Log(), kPlayOne), 1u);

  // The second round: Character 1 still starting is skipped, so character 2 starts at once,
  // unpaced. So the close is tried with a fresh launcher whose character 1 starts again.
  launcher.End();
  EndEverything();
  standin::StartStandinService();
  logStart = LogSize();
  ASSERT_TRUE(launcher.Start());
  Click(kPlayAllButton);
  ASSERT_TRUE(WaitAnswering([&] { return CountLines(Log(), L"character 2 starts when character 1's game is up") == 1; },
                            30000));
  PostMessageW(launcher.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(launcher.WaitForExit(15000), 0);
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 0u);
  // The Steam it started keeps running.
  bool computerSteamRuns = false;
  for (DWORD id : ListProcessIds(L"steam.exe")) computerSteamRuns = computerSteamRuns || ProcessBoxName(id).empty();
  EXPECT_TRUE(computerSteamRuns);
  EXPECT_EQ(unanswered, 0);
}

// A character's shortcut or jump-list task started while the launcher runs: the second start
// hands the request over and ends; the running launcher starts the character once.
TEST_F(Switches, PlayIntoTheRunningLauncherStartsTheCharacterOnce) {
  Scenario(L"");
  StartWith(LoadSettings());
  LauncherRun second;
  second.arguments = L"--play 2";
  ASSERT_TRUE(second.Start(false));
  EXPECT_EQ(second.WaitForExit(30000), 0);
  EXPECT_EQ(FindPageWindow(second.processId, kLauncherTitle), nullptr) << "a second window";
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_EQ(CountLines(Log(), L"--play 2: handed to the running launcher"), 1u);
  EXPECT_EQ(CountLines(Log(), L"--play 2: starting character 2"), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayOne), 0u);
  EXPECT_EQ(ListProcessIds(L"VelmoraChronicles.exe").size(), 1u);

  // Bad requests start nobody, and the process that handed one over says so by its exit code
  // (regression: it ended with 0): a character above the count, text, two at once.
  for (const wchar_t* arguments : {L"--play 3", L"--play two", L"--play 1 --play 2"}) {
    LauncherRun bad;
    bad.arguments = arguments;
    ASSERT_TRUE(bad.Start(false));
    EXPECT_EQ(bad.WaitForExit(30000), 2) << WideToUtf8(arguments);
  }
  WaitFor([] { return false; }, 3000);
  EXPECT_EQ(CountLines(Log(), L"--play refused: there is no character 3 of 2; nobody is started"), 1u);
  EXPECT_EQ(CountLines(Log(), L"--play refused: \"--play two\" names no character of 1 to 6; nobody is started"), 1u);
  EXPECT_EQ(CountLines(Log(), L"--play refused: \"--play\" is given more than once; nobody is started"), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayOne), 0u);
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 1u);
}

// Without a running launcher, "--play N" opens the window and starts the character.
TEST_F(Switches, PlayWithoutARunningLauncherOpensItAndStartsTheCharacter) {
  Scenario(L"");
  SaveSettings(settings);
  launcher.arguments = L"--play 2";
  ASSERT_TRUE(launcher.Start());
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayOne), 0u);
  launcher.End();

  // A bad one opens the window all the same and starts nobody.
  LauncherRun bad;
  bad.arguments = L"--play 0";
  ASSERT_TRUE(bad.Start());
  WaitFor([] { return false; }, 3000);
  EXPECT_EQ(CountLines(Log(), L"--play refused: there is no character 0 of 2; nobody is started"), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayOne), 0u);
}

// With the switch on the launcher puts each character's shortcut on the user's desktop; a
// character renamed on the names page has its shortcut renamed once the page saves.
TEST_F(Switches, ShortcutsFollowTheNamesWhenTheNamesPageSaves) {
  const std::wstring desktop = KnownFolder(FOLDERID_Desktop);
  Settings wanted = LoadSettings();
  wanted.characterShortcuts = true;
  StartWith(wanted);
  const auto shortcutNames = [&] {
    std::vector<std::wstring> names;
    for (const CharacterShortcut& shortcut : FindCharacterShortcuts(desktop)) {
      names.push_back(shortcut.path.substr(desktop.size() + 1) + L" " + std::to_wstring(shortcut.character));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  ComScope com;
  ASSERT_TRUE(WaitFor([&] { return shortcutNames().size() == 2u; }));
  EXPECT_EQ(shortcutNames(), (std::vector<std::wstring>{L"Velmora Chronicles - Character 1.lnk 1",
                                                        L"Velmora Chronicles - Character 2.lnk 2"}));

  Click(kNamesButton);
  HWND page = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (page = FindPageWindow(launcher.processId, kNamesPageTitle)) != nullptr; }));
  const std::vector<HWND> fields = VisibleNameFields(page);
  ASSERT_EQ(fields.size(), 2u);
  TypeInto(fields[1], L"Bran/noc");
  ClickAt(page, NamesPageButtonRect(settings, {}, kSaveButton));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(page); }));
  EXPECT_TRUE(WaitFor([&] {
    return shortcutNames() == std::vector<std::wstring>{L"Velmora Chronicles - Bran_noc.lnk 2",
                                                        L"Velmora Chronicles - Character 1.lnk 1"};
  }));
  for (const CharacterShortcut& shortcut : FindCharacterShortcuts(desktop)) DeleteFileW(shortcut.path.c_str());
}

// Whether the notification area has the launcher's icon: only an icon it has takes a change.
bool ShellHasLauncherIcon(HWND launcherWindow) {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = launcherWindow;
  data.uID = 1;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// The popup menu a process shows, when one is up.
HWND MenuOf(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND found;
  } search{processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[32] = {};
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->processId && IsWindowVisible(window) && GetClassNameW(window, name, 32) &&
            std::wstring(name) == L"#32768") {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// With the switch on, closing hides the window and the process stays with its icon; the icon's
// menu starts a character; a second start and a character's shortcut show the hidden window;
// "Quit" ends the launcher and the games play on.
TEST_F(Switches, NotificationAreaKeepsTheLauncherUntilQuit) {
  Scenario(L"");
  Settings wanted = LoadSettings();
  wanted.keepInNotificationArea = true;
  StartWith(wanted);
  HWND window = launcher.window;
  ASSERT_TRUE(WaitFor([&] { return ShellHasLauncherIcon(window); }));
  SaveScreenshot(window, L"tray-window");

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(window); }));
  EXPECT_EQ(launcher.WaitForExit(3000), -1) << "the launcher ended on a close";
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(ShellHasLauncherIcon(window));

  // The icon's menu, as the shell asks for it, comes up; its second line starts character 2.
  PostMessageW(window, kTrayIconMessage, MAKEWPARAM(700, 700), MAKELPARAM(WM_CONTEXTMENU, 1));
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = MenuOf(launcher.processId)) != nullptr; }));
  for (WORD key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
  }
  ASSERT_TRUE(WaitFor([&] { return MenuOf(launcher.processId) == nullptr; }));
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 1u);
  EXPECT_EQ(CountLines(Log(), kPlayOne), 0u);
  EXPECT_FALSE(IsWindowVisible(window)) << "a start that went well opened the window";

  // A second start of the launcher shows the hidden window and ends.
  LauncherRun second;
  ASSERT_TRUE(second.Start(false));
  EXPECT_EQ(second.WaitForExit(30000), 0);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_EQ(FindPageWindow(second.processId, kLauncherTitle), nullptr) << "a second window";

  // A character's shortcut ("--play N") reaches the hidden launcher as it reaches a shown one.
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(window); }));
  LauncherRun shortcut;
  shortcut.arguments = L"--play 1";
  ASSERT_TRUE(shortcut.Start(false));
  EXPECT_EQ(shortcut.WaitForExit(30000), 0);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_TRUE(WaitFor([&] { return CountLines(Log(), kPlayOne) == 1; }, 30000));
  EXPECT_EQ(CountLines(Log(), L"--play 1: handed to the running launcher"), 1u);

  // "Quit" ends the launcher as a close did without the switch: the game plays on.
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(window); }));
  PostMessageW(window, WM_COMMAND, kTrayQuit, 0);
  EXPECT_EQ(launcher.WaitForExit(15000), 0);
  EXPECT_FALSE(ShellHasLauncherIcon(window));
  EXPECT_NE(FindBoxedWindow(kBox2, L"Velmora Chronicles - Character 2"), nullptr);
  EXPECT_EQ(CountLines(Log(), kPlayTwo), 1u);
}

}  // namespace
