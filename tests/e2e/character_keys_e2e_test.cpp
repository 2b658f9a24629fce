// "Keys bring a character's game to the front" in the real launcher, used from outside: keys
// pressed through the system's input while the stand-in games play, a key another program
// holds, a key changed on the options page and kept after a restart, and the keys given back
// when the switch goes off or the launcher closes.

#include <gtest/gtest.h>

#include <shlobj.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "launcher/launcher_page.h"
#include "launcher/options_page.h"
#include "launcher/roster_texts.h"
#include "launcher/settings_page.h"
#include "shared/box_paths.h"
#include "shared/files.h"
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
using namespace e2e;

constexpr wchar_t kBox2[] = L"VelmoraAccount2";
constexpr wchar_t kSecondAccount[] = L"second.account";
constexpr wchar_t kGameTitle1[] = L"Velmora Chronicles - Character 1";
constexpr wchar_t kGameTitle2[] = L"Velmora Chronicles - Character 2";


// Whether a program other than the launcher could take the combination now: it is tried from
// this process and given back at once.
bool KeyIsFree(UINT modifiers, UINT key) {
  if (!RegisterHotKey(nullptr, 0x7001, modifiers, key)) return false;
  UnregisterHotKey(nullptr, 0x7001);
  return true;
}
constexpr UINT kCtrlAlt = MOD_CONTROL | MOD_ALT;

HWND GameWindowOf(int n) {
  if (n == 1) {
    for (DWORD id : ListProcessIds(L"VelmoraChronicles.exe")) {
      if (!ProcessBoxName(id).empty()) continue;
      HWND window = FindWindowW(nullptr, kGameTitle1);
      if (window && IsWindowVisible(window)) return window;
    }
    return nullptr;
  }
  return FindBoxedWindow(kBox2, kGameTitle2);
}

class CharacterKeys : public testing::Test {
 protected:
  void SetUp() override {
    EndEverything();
    standin::StartStandinService();
    DeleteFileW(SettingsFilePath().c_str());
    ClearSteamEvents();
    standin::ClearCallLog();
    standin::SetStandinControl(L"Hang", L"Portal.exe", L"");
    ASSERT_TRUE(e2e::ReadyBox(kBox2, kSecondAccount));
    WriteScenario(L"[Default]\r\nSignInMs=1\r\n[" + std::wstring(kBox2) + L"]\r\nAccount=" + kSecondAccount + L"\r\n");
    settings = LoadSettings();
    settings.characterKeysOn = true;
    logStart = LogSize();
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const std::wstring& line : LogLinesSince(logStart)) std::printf("log: %s\n", WideToUtf8(line).c_str());
    }
    launcher.End();
    EndEverything();
    standin::StartStandinService();
    DeleteFileW(SettingsFilePath().c_str());
  }
  void Start() {
    SaveSettings(settings);
    ASSERT_TRUE(launcher.Start());
  }
  // The options page of the running launcher, reached through the names page.
  HWND OpenOptionsPage() {
    ClickAt(launcher.window, LauncherButtonRect(settings, kNamesButton));
    HWND names = nullptr;
    if (!WaitFor([&] { return (names = FindPageWindow(launcher.processId, kNamesPageTitle)) != nullptr; })) {
      return nullptr;
    }
    namesPage = names;
    ClickAt(names, NamesPageButtonRect(settings, {}, kMoreOptionsButton));
    HWND options = nullptr;
    WaitFor([&] { return (options = FindPageWindow(launcher.processId, kOptionsPageTitle)) != nullptr; });
    return options;
  }
  // OK on the options page, then Save on the names page.
  void KeepOptions(HWND options, const Settings& shown) {
    ClickAt(options, OptionsPageButtonRect(shown, kOptionsOkButton));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(options); }));
    ClickAt(namesPage, NamesPageButtonRect(shown, {}, kSaveButton));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(namesPage); }));
  }

  LauncherRun launcher;
  Settings settings;
  HWND namesPage = nullptr;
  size_t logStart = 0;
};

TEST_F(CharacterKeys, KeyOfCharacterTwoBringsItsGameInFrontAndTheNextKeyGoesOn) {
  Start();
  // The launcher registers its keys once it has read the settings, just after its window shows.
  ASSERT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '2'); })) << "the launcher holds character 2's key";
  // While a message is open over the launcher its buttons wait, and so does the key.
  ClickAt(launcher.window, LauncherButtonRect(settings, kHelpButton));
  const SeenMessage help =
      WaitForMessage(launcher.processId, L"How it works", HelpBody(settings.names, settings.characterCount), {L"OK"});
  ASSERT_NE(help.window, nullptr);
  ASSERT_TRUE(PressKeysTogether({VK_CONTROL, VK_MENU, '2'}));
  EXPECT_TRUE(WaitFor([&] {
    return CountLines(LogLinesSince(logStart), L"key Ctrl+Alt+2 came while a message was open; nobody is started") == 1;
  }));
  PostMessageW(help.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !AnyMessageUp(launcher.processId); }));
  EXPECT_EQ(CountLines(LogLinesSince(logStart), L"play character 2 in VelmoraAccount2"), 0u);

  // Character 2 is not playing: its key starts it as its button would.
  ASSERT_TRUE(PressKeysTogether({VK_CONTROL, VK_MENU, '2'}));
  ASSERT_TRUE(WaitFor([] { return GameWindowOf(2) != nullptr; }, 90000)) << "the key did not start character 2";
  EXPECT_EQ(CountLines(LogLinesSince(logStart), L"key Ctrl+Alt+2: starting character 2"), 1u);
  ClickAt(launcher.window, LauncherButtonRect(settings, kCharacterButtonBase + 1));
  ASSERT_TRUE(WaitFor([] { return GameWindowOf(1) != nullptr; }, 90000));
  const HWND game1 = GameWindowOf(1);
  const HWND game2 = GameWindowOf(2);
  // The launcher's passes must have tied both games before a key can reach them.
  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(kBox2, kGameTitle2) && FindWindowW(nullptr, kGameTitle1); }, 30000));

  struct Step {
    std::vector<WORD> keys;
    bool minimiseFirst;
    HWND front;
    const char* why;
  } steps[] = {
      {{VK_CONTROL, VK_MENU, '2'}, false, game2, "character 2's key"},
      {{VK_CONTROL, VK_MENU, '1'}, false, game1, "character 1's key"},
      {{VK_CONTROL, VK_MENU, '2'}, true, game2, "a minimised game is restored"},
      {{VK_CONTROL, VK_MENU, '0'}, false, game1, "the next playing character after 2 is 1"},
      {{VK_CONTROL, VK_MENU, '0'}, false, game2, "and after 1 comes 2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    if (step.minimiseFirst) {
      ShowWindow(step.front, SW_MINIMIZE);
      ASSERT_TRUE(WaitFor([&] { return IsIconic(step.front) != FALSE; }));
    }
    ASSERT_TRUE(PressKeysTogether(step.keys));
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == step.front; }, 10000))
        << "in front: " << WideToUtf8(WindowTitle(GetForegroundWindow()));
    EXPECT_FALSE(IsIconic(step.front));
  }
  // A key of a playing character only brings its game forward: nobody is started again.
  EXPECT_EQ(CountLines(LogLinesSince(logStart), L"key Ctrl+Alt+2: starting character 2"), 1u);
  SaveScreenshot(game2, L"keys-game-2-in-front");
}

// A key another program holds: the launcher names it in its log, and the options page names it.
TEST_F(CharacterKeys, AKeyTakenByAnotherProgramIsNamedAndTheOthersWork) {
  ASSERT_TRUE(RegisterHotKey(nullptr, 0x7002, kCtrlAlt, '2'));
  settings.characterCount = 3;
  Start();
  EXPECT_TRUE(WaitFor([&] {
    return CountLines(LogLinesSince(logStart),
                      L"the key Ctrl+Alt+2 of character 2 is used by another program (error 1409): character 2 has "
                      L"no key") == 1;
  }));
  EXPECT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '3'); })) << "the other characters keep their keys";
  EXPECT_FALSE(KeyIsFree(kCtrlAlt, '0'));
  HWND options = OpenOptionsPage();
  ASSERT_NE(options, nullptr);
  // While the pages are open the launcher's own keys are given back, so that the fields get them.
  EXPECT_TRUE(KeyIsFree(kCtrlAlt, '3'));
  SaveScreenshot(options, L"keys-taken");
  UnregisterHotKey(nullptr, 0x7002);
  ClickAt(options, OptionsPageButtonRect(settings, kOptionsCancelButton));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(options); }));
  ClickAt(namesPage, NamesPageButtonRect(settings, {}, kCancelButton));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(namesPage); }));
  EXPECT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '2'); })) << "held again once the pages closed, now free";
  EXPECT_FALSE(KeyIsFree(kCtrlAlt, '3'));

  // A character added on the launcher page gets its key at once (regression: only at the next
  // start of the launcher).
  EXPECT_TRUE(KeyIsFree(kCtrlAlt, '4'));
  ClickAt(launcher.window, LauncherButtonRect(settings, kAddCharacterButton));
  const SeenMessage add =
      WaitForMessage(launcher.processId, AddCharacterHeading(4), AddCharacterBody(4), {L"Add it", L"Cancel"});
  ASSERT_NE(add.window, nullptr);
  ASSERT_EQ(add.buttons.size(), 2u);
  ClickAt(add.window, add.buttons[0]);
  EXPECT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '4'); }));
}

// A key pressed into its field is kept by OK and Save and after a restart; the switch turned
// off, and the launcher closed, give every key back.
TEST_F(CharacterKeys, AChangedKeyIsKeptAfterARestartAndTheKeysGoWithTheSwitch) {
  Start();
  ASSERT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '2'); }));
  HWND options = OpenOptionsPage();
  ASSERT_NE(options, nullptr);
  const std::vector<HWND> fields = VisibleNameFields(options);  // character 1, 2, the next game
  ASSERT_EQ(fields.size(), 3u);
  // A click in the field gives it the keyboard, as for a person.
  RECT field = {};
  GetClientRect(fields[1], &field);
  ClickAt(fields[1], field);
  ASSERT_TRUE(WaitFor([&] {
    GUITHREADINFO info = {sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(options, nullptr), &info) && info.hwndFocus == fields[1];
  }));
  ASSERT_TRUE(PressKeysTogether({VK_CONTROL, VK_MENU, '7'}));
  ASSERT_TRUE(WaitFor([&] { return SendMessageW(fields[1], HKM_GETHOTKEY, 0, 0) == 0x0637; }))
      << std::hex << SendMessageW(fields[1], HKM_GETHOTKEY, 0, 0);
  SaveScreenshot(options, L"keys-changed");
  KeepOptions(options, settings);
  // The launcher writes the settings just after the names page is gone.
  EXPECT_TRUE(WaitFor([] { return KeyName(LoadSettings().characterKeys[2]) == L"Ctrl+Alt+7"; }));
  EXPECT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '7') && KeyIsFree(kCtrlAlt, '2'); }));

  PostMessageW(launcher.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(launcher.WaitForExit(15000), 0);
  EXPECT_TRUE(KeyIsFree(kCtrlAlt, '7')) << "a closed launcher holds no key";
  EXPECT_TRUE(KeyIsFree(kCtrlAlt, '1'));

  settings = LoadSettings();
  ASSERT_TRUE(launcher.Start());
  EXPECT_TRUE(WaitFor([] { return !KeyIsFree(kCtrlAlt, '7'); })) << "the changed key after a restart";
  EXPECT_FALSE(KeyIsFree(kCtrlAlt, '1'));

  options = OpenOptionsPage();
  ASSERT_NE(options, nullptr);
  ClickAt(options, OptionsPageButtonRect(settings, kCharacterKeysSwitch));
  Settings off = settings;
  off.characterKeysOn = false;
  ASSERT_TRUE(WaitFor([&] { return VisibleNameFields(options).empty(); })) << "the fields go with the switch";
  KeepOptions(options, off);
  EXPECT_TRUE(WaitFor([] { return !LoadSettings().characterKeysOn; }));
  for (UINT key : {'0', '1', '7'}) EXPECT_TRUE(KeyIsFree(kCtrlAlt, key)) << key;
  EXPECT_NE(FindPageWindow(launcher.processId, kLauncherTitle), nullptr) << "the launcher runs on";
}

}  // namespace
