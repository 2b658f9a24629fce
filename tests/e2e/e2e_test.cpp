// The real launcher, started as a new user starts it, used through its window: clicks at its
// buttons' places, keys and typing. What the person sees is checked on the windows (titles,
// message pages, button colours) and in screenshots; what happened underneath in the
// stand-ins' records, the launcher's log, the settings file, the registry and the processes.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "launcher/launcher_page.h"
#include "launcher/settings_page.h"
#include "launcher/start_texts.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/settings.h"
#include "shared/steam.h"
#include "shared/steam_website.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/e2e/launcher_driver.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/support/scratch.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;
using namespace e2e;

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new StandInWorld);

constexpr wchar_t kBox2[] = L"VelmoraAccount2";
constexpr wchar_t kSecondAccount[] = L"second.account";

std::wstring BoxCopy(int n, const std::wstring& hostPath) {
  return MapIntoBox(BoxRootFolder(BoxName(n)), hostPath, KnownFolder(FOLDERID_Profile));
}

// A box as an earlier start leaves it: readied, and its Steam remembering `account`.
void ReadyBox(int n, const std::wstring& account) {
  const std::wstring marker = BoxCopy(n, BoxReadyMarkerPath());
  const std::wstring logins = BoxCopy(n, SteamFolder() + L"\\config\\loginusers.vdf");
  ASSERT_TRUE(CreateFolders(ParentFolder(marker)));
  ASSERT_TRUE(WriteWholeFile(marker, "ready\r\n"));
  ASSERT_TRUE(CreateFolders(ParentFolder(logins)));
  ASSERT_TRUE(WriteWholeFile(logins, "\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"" +
                                         WideToUtf8(account) + "\"\n\t}\n}\n"));
}

HWND GameWindow(const std::wstring& box, const std::wstring& title) {
  if (!box.empty()) return FindBoxedWindow(box, title);
  HWND window = FindWindowW(nullptr, title.c_str());
  return window && IsWindowVisible(window) ? window : nullptr;
}

std::vector<DWORD> SteamsInBox(const std::wstring& box) {
  std::vector<DWORD> found;
  for (DWORD id : ListProcessIds(L"steam.exe")) {
    if (ToLower(ProcessBoxName(id)) == ToLower(box)) found.push_back(id);
  }
  return found;
}

// Every value under HKCU\Software\Valve\Steam as "name=type:bytes".
std::vector<std::wstring> SteamRegistryValues() {
  std::vector<std::wstring> values;
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    BYTE data[2048];
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
    values.push_back(std::wstring(name) + L"=" + std::to_wstring(type) + L":" +
                     std::wstring(reinterpret_cast<wchar_t*>(data), dataLength / sizeof(wchar_t)));
  }
  return values;
}

// A default value of HKEY_CLASSES_ROOT replaced for the length of a scope.
struct RegistryValueSwap {
  RegistryValueSwap(std::wstring subkey, const std::wstring& value) : subkey(std::move(subkey)) {
    wchar_t old[1024] = {};
    DWORD size = sizeof old;
    if (RegGetValueW(HKEY_CLASSES_ROOT, this->subkey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, old, &size) ==
        ERROR_SUCCESS) {
      previous = old;
    }
    Set(value);
  }
  ~RegistryValueSwap() { Set(previous); }
  void Set(const std::wstring& value) const {
    RegSetKeyValueW(HKEY_CLASSES_ROOT, subkey.c_str(), nullptr, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  std::wstring subkey;
  std::wstring previous;
};

// What a field of another process holds (its window text is not kept for other processes).
std::wstring FieldText(HWND field) {
  wchar_t text[128] = {};
  SendMessageW(field, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text));
  return text;
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    EndEverything();
    standin::StartStandinService();
    DeleteFileW(SettingsFilePath().c_str());
    ClearSteamEvents();
    standin::ClearCallLog();
    standin::SetStandinControl(L"Hang", L"Portal.exe", L"");
    WriteScenario(L"[Default]\r\nSignInMs=1\r\n[" + std::wstring(kBox2) + L"]\r\nAccount=" + kSecondAccount +
                  L"\r\n");
    shown = LoadSettings();
    logStart = LogSize();
  }
  void TearDown() override {
    standin::SetStandinControl(L"Hang", L"Portal.exe", L"");
    standin::SetStandinControl(L"Hang", L"Portal.exe /terminate", L"");
    launcher.End();
    EndEverything();
    standin::StartStandinService();
  }

  void Start() { ASSERT_TRUE(launcher.Start()); }
  void Click(int id) { ClickAt(launcher.window, LauncherButtonRect(shown, id)); }
  int ButtonStyle(int id) { return ui_testing::NearestButtonStyle(ButtonFill(launcher.window, LauncherButtonRect(shown, id))); }
  bool WaitForStyle(int id, int style, DWORD timeoutMs = 30000) {
    return WaitFor([&] { return ButtonStyle(id) == style; }, timeoutMs);
  }
  std::vector<std::wstring> Log() const { return LogLinesSince(logStart); }
  void Shot(const std::wstring& name) { SaveScreenshot(launcher.window, name); }
  SeenMessage Expect(const StartMessage& message, const std::wstring& screenshot) {
    SeenMessage seen = WaitForMessage(launcher.processId, message.heading, message.body, message.buttons);
    EXPECT_NE(seen.window, nullptr) << "no message: " << WideToUtf8(message.heading);
    EXPECT_TRUE(seen.matches) << "another message than " << WideToUtf8(message.heading);
    if (seen.window) SaveScreenshot(seen.window, screenshot);
    return seen;
  }
  void Answer(const SeenMessage& seen, size_t button) {
    ASSERT_LT(button, seen.buttons.size());
    ClickAt(seen.window, seen.buttons[button]);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(seen.window); }));
  }
  // Whether the window answered a message within 100 ms, as Windows asks of a window that is
  // not to be shown as "Not Responding".
  // The window answers within a second. A wait on the window's thread blocks it for the whole
  // wait (seconds here); a busy machine that runs other tests beside this one can delay an
  // answer by a tenth of a second or so, which is no freeze.
  bool Answers() const {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(launcher.window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
  }
  // No message page comes up within the time.
  bool NoMessageFor(DWORD ms) { return !WaitFor([&] { return AnyMessageUp(launcher.processId); }, ms); }

  LauncherRun launcher;
  Settings shown;
  size_t logStart = 0;
};

TEST_F(EndToEnd, FirstRunSignsInOnceAndTheSecondStartAsksNothing) {
  const std::wstring hostLogins = ReadTextFile(SteamFolder() + L"\\config\\loginusers.vdf");
  const std::vector<std::wstring> hostValues = SteamRegistryValues();
  WriteScenario(L"[Default]\r\nSignInMs=1\r\n[" + std::wstring(kBox2) + L"]\r\nAccount=" + kSecondAccount +
                L"\r\nSignInMs=4000\r\n");
  Start();
  Shot(L"1-first-run");
  EXPECT_EQ(ButtonStyle(kCharacterButtonBase + 2), ui::Green);

  Click(kCharacterButtonBase + 2);
  const SeenMessage first = Expect(FirstSignInMessage(L"Character 2"), L"1-first-time-message");
  EXPECT_EQ(CountLines(Log(), L"readying VelmoraAccount2"), 1u);
  // The run in the box writes its line into the box's own copy of the log.
  const std::wstring boxLog = ReadTextFile(BoxCopy(2, LogFilePath()));
  EXPECT_NE(boxLog.find(L"--prepare-box done"), std::wstring::npos);
  EXPECT_TRUE(IsBoxReady(2));
  EXPECT_TRUE(SteamsInBox(kBox2).empty());  // nothing starts before "Continue"
  const auto calls = standin::ReadCallLog();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const std::wstring& line) { return line.find(L"VelmoraAccount2") != std::wstring::npos; }))
      << "the box was not configured";
  Answer(first, 0);

  ASSERT_TRUE(WaitFor([] { return FindBoxedWindow(kBox2, L"Sign in to Steam") != nullptr; }, 30000));
  // The monitor sees the sign-in window within a pass; the button then asks to sign in.
  WaitFor([] { return false; }, 1500);
  Shot(L"1-sign-in-hint");
  EXPECT_EQ(ButtonStyle(kCharacterButtonBase + 2), ui::Grey);

  ASSERT_TRUE(WaitFor([] { return GameWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_TRUE(WaitForStyle(kCharacterButtonBase + 2, ui::Blue));
  Shot(L"1-playing");
  EXPECT_EQ(CountLines(Log(), L"play character 2 in VelmoraAccount2"), 1u);
  EXPECT_EQ(ReadTextFile(SteamFolder() + L"\\config\\loginusers.vdf"), hostLogins);
  EXPECT_EQ(SteamRegistryValues(), hostValues);

  // 2. The game ends; the next press asks nothing and readies nothing.
  for (DWORD id : ListProcessIds(L"VelmoraChronicles.exe")) EndProcess(id);
  ASSERT_TRUE(WaitForStyle(kCharacterButtonBase + 2, ui::Green));
  const size_t secondStart = LogSize();
  Click(kCharacterButtonBase + 2);
  ASSERT_TRUE(WaitFor([] { return GameWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_FALSE(AnyMessageUp(launcher.processId));
  EXPECT_EQ(CountLines(LogLinesSince(secondStart), L"readying VelmoraAccount2"), 0u);
  EXPECT_EQ(CountLines(LogLinesSince(secondStart), L"play character 2 in VelmoraAccount2"), 1u);
  Shot(L"2-second-start");
}

TEST_F(EndToEnd, PlayBothStartsOnlyTheCharacterNotPlaying) {
  ReadyBox(2, kSecondAccount);
  StartGame(L"");
  Start();
  ASSERT_TRUE(WaitForStyle(kCharacterButtonBase + 1, ui::Blue));
  Click(kPlayAllButton);
  ASSERT_TRUE(WaitFor([] { return GameWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_TRUE(WaitForStyle(kCharacterButtonBase + 2, ui::Blue));
  Shot(L"3-play-both");
  EXPECT_EQ(CountLines(Log(), L"play character 1 in the computer's Steam"), 0u);
  EXPECT_EQ(CountLines(Log(), L"play character 2 in VelmoraAccount2"), 1u);
  EXPECT_EQ(ListProcessIds(L"VelmoraChronicles.exe").size(), 2u);
  EXPECT_TRUE(SteamEvents(L"Computer", L"started").empty());
}

TEST_F(EndToEnd, NamesPageRenamesAddsAndSignsOut) {
  ReadyBox(2, kSecondAccount);
  Start();
  Click(kNamesButton);
  HWND page = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (page = FindPageWindow(launcher.processId, kNamesPageTitle)) != nullptr; }));
  Settings onPage = shown;
  std::vector<HWND> fields = VisibleNameFields(page);
  ASSERT_EQ(fields.size(), 2u);
  TypeInto(fields[0], L"  Aria  ");
  TypeInto(fields[1], L"Brannoc");
  ClickAt(page, NamesPageButtonRect(onPage, {}, kCountButtonBase + 3));
  onPage.characterCount = 3;
  ASSERT_TRUE(WaitFor([&] { return VisibleNameFields(page).size() == 3u; }));
  fields = VisibleNameFields(page);
  TypeInto(fields[2], L"Cyra");
  EXPECT_EQ(FieldText(fields[0]), L"Aria");  // cleaned on the button press
  SaveScreenshot(page, L"4-names-page");
  ClickAt(page, NamesPageButtonRect(onPage, {}, kSaveButton));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(page); }));

  // The launcher saves once the page's window is gone; the new file then replaces the old one.
  Settings saved;
  EXPECT_TRUE(WaitFor([&] { return (saved = LoadSettings()).characterCount == 3; }));
  EXPECT_EQ(saved.characterCount, 3);
  EXPECT_EQ(saved.names[1], L"Aria");
  EXPECT_EQ(saved.names[2], L"Brannoc");
  EXPECT_EQ(saved.names[3], L"Cyra");
  shown = saved;
  Shot(L"4-saved");
  EXPECT_EQ(ButtonStyle(kCharacterButtonBase + 3), ui::Green);  // the third character's button is there

  Click(kCharacterButtonBase + 2);
  ASSERT_TRUE(WaitFor([] { return GameWindow(kBox2, L"Velmora Chronicles - Brannoc") != nullptr; }, 60000));

  // Sign out character 2, then cancel the page: the box is emptied all the same.
  Click(kNamesButton);
  ASSERT_TRUE(WaitFor([&] { return (page = FindPageWindow(launcher.processId, kNamesPageTitle)) != nullptr; }));
  ClickAt(page, NamesPageButtonRect(saved, {}, kSignOutButtonBase + 2));
  const std::wstring body = L"Steam will forget the account of Brannoc on this computer. Its game is closed if it is "
                            L"running.\n\nThe next time you press Play for it, Steam asks you to sign in again. Your "
                            L"character itself is not touched.";
  const SeenMessage question = Expect({L"Sign out Brannoc?", body, {L"Sign out", L"Keep it"}, false},
                                      L"4-sign-out-question");
  Answer(question, 0);
  SaveScreenshot(page, L"4-signed-out");
  PressKey(page, VK_ESCAPE);
  // The sign-out is carried out once the page's window is gone.
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(page); }));
  EXPECT_TRUE(WaitFor([] { return !IsBoxReady(2); }, 60000));
  EXPECT_TRUE(ListProcessIds(L"VelmoraChronicles.exe").empty());
  EXPECT_EQ(CountLines(Log(), L"signing out VelmoraAccount2"), 1u);
  EXPECT_EQ(LoadSettings().names[2], L"Brannoc");
  Shot(L"4-after-sign-out");

  // The sign-out's wait ends just after the box is emptied, and until it has ended a click
  // does nothing: press again until the start answers.
  for (int i = 0; i < 30 && !AnyMessageUp(launcher.processId); ++i) {
    Click(kCharacterButtonBase + 2);
    WaitFor([&] { return AnyMessageUp(launcher.processId); }, 1000);
  }
  const SeenMessage again = Expect(FirstSignInMessage(L"Brannoc"), L"4-first-time-again");
  Answer(again, 1);  // "Not now": nothing starts
  EXPECT_TRUE(SteamsInBox(kBox2).empty());
}

TEST_F(EndToEnd, StalledBoxSteamIsRestartedTwiceThenTheStartFails) {
  ReadyBox(2, kSecondAccount);
  WriteScenario(L"[Default]\r\nSignInMs=1\r\n[" + std::wstring(kBox2) + L"]\r\nAccount=" + kSecondAccount +
                L"\r\nStall=1\r\nStallBackdateS=120\r\nGame=0\r\n");
  // Here a start fails after 6 s instead of 3 minutes, and restarts are 3 s apart, not 90.
  launcher.exe = ShortDeadlinesLauncherPath();
  Start();
  Click(kCharacterButtonBase + 2);
  const std::wstring restart = L"the Steam of VelmoraAccount2 could not reach the Steam service and waits: starting it "
                               L"again";
  ASSERT_TRUE(WaitFor([&] { return CountLines(Log(), restart) >= 1; }, 30000));
  Shot(L"5-almost-there");
  // After the second restart the start runs out of time: the button offers Play again.
  ASSERT_TRUE(WaitFor([&] { return CountLines(Log(), restart) == 2; }, 30000));
  ASSERT_TRUE(WaitForStyle(kCharacterButtonBase + 2, ui::Green));
  Shot(L"5-did-not-start");
  WaitFor([] { return false; }, 4000);  // longer than a restart pause: no third restart
  EXPECT_EQ(CountLines(Log(), restart), 2u);
  ASSERT_FALSE(SteamsInBox(kBox2).empty());

  // The next press finds the box Steam still waiting at the licence and ends it first.
  Click(kCharacterButtonBase + 2);
  EXPECT_TRUE(WaitFor([&] {
    return CountLines(Log(), L"the Steam of VelmoraAccount2 still waits after the EULA: starting it again") == 1;
  }, 30000));
  EXPECT_TRUE(WaitFor([&] { return CountLines(Log(), L"play character 2 in VelmoraAccount2") == 2; }, 30000));
}

TEST_F(EndToEnd, CloseSteamOptionEndsTheBoxSteamOnceTheGameRuns) {
  ReadyBox(2, kSecondAccount);
  shown.closeSteamAfterStart = true;
  SaveSettings(shown);
  Start();
  Click(kCharacterButtonBase + 2);
  ASSERT_TRUE(WaitFor([] { return GameWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  const ULONGLONG gameSeen = GetTickCount64();
  EXPECT_FALSE(SteamsInBox(kBox2).empty());
  ASSERT_TRUE(WaitFor([] { return SteamsInBox(kBox2).empty(); }, 40000));
  EXPECT_GE(GetTickCount64() - gameSeen, 15000u);  // not before its time (a pass may come late)
  EXPECT_NE(GameWindow(kBox2, L"Velmora Chronicles - Character 2"), nullptr);
  Shot(L"6-steam-closed");
}

TEST_F(EndToEnd, SameAccountAsCharacterOneIsWarnedOnce) {
  ReadyBox(2, kUsualAccount);
  WriteScenario(L"[Default]\r\nSignInMs=1\r\nAccount=" + std::wstring(kUsualAccount) + L"\r\n");
  Start();
  Click(kCharacterButtonBase + 2);
  const std::wstring body =
      L"Character 2 signed in with the same Steam account as Character 1. Steam allows one account in one place "
      L"only, so the other one is thrown off.\n\nEach character needs its own Steam account. Use \"Names and "
      L"characters\" and \"Sign out\" for Character 2, then sign in with its own account.";
  const SeenMessage warning =
      Expect({L"Character 2 uses your usual Steam account", body, {L"OK"}, true}, L"7-same-account");
  Answer(warning, 0);
  EXPECT_TRUE(NoMessageFor(4000));
}

TEST_F(EndToEnd, MissingPiecesOrAnUnreadyBoxStartNothing) {
  Start();
  const std::wstring steamExe = FindSteamExe();
  const std::wstring hidden = steamExe + L".away";

  SCOPED_TRACE("Steam missing");
  ASSERT_TRUE(MoveFileW(steamExe.c_str(), hidden.c_str()));
  Click(kCharacterButtonBase + 1);
  SeenMessage seen = Expect(SteamMissingMessage(), L"8-steam-missing");
  {
    // This environment's browser is swapped for a command that writes down what it was asked
    // to open, so nothing reaches the network.
    testing_support::ScratchFolder scratch;
    const std::wstring opened = scratch / L"opened.txt";
    const RegistryValueSwap browser(L"https\\shell\\open\\command",
                                    L"C:\\windows\\system32\\cmd.exe /c echo %1> \"" + opened + L"\"");
    Answer(seen, 0);
    EXPECT_TRUE(WaitFor([&] { return ReadTextFile(opened).find(kSteamDownloadPage) != std::wstring::npos; }));
  }
  EXPECT_TRUE(ListProcessIds(L"steam.exe").empty());
  ASSERT_TRUE(MoveFileW(hidden.c_str(), steamExe.c_str()));

  SCOPED_TRACE("game missing");
  const std::wstring gameExe = StandInWorld::Steam().gameExe;
  ASSERT_TRUE(MoveFileW(gameExe.c_str(), (gameExe + L".away").c_str()));
  Click(kCharacterButtonBase + 2);
  seen = Expect(GameMissingMessage(), L"8-game-missing");
  Answer(seen, 0);  // "Open Steam": Steam's install page of the game
  EXPECT_TRUE(WaitFor([] { return !SteamEvents(L"Computer", L"install page 604118").empty(); }));
  ASSERT_TRUE(MoveFileW((gameExe + L".away").c_str(), gameExe.c_str()));

  SCOPED_TRACE("box preparation leaves no marker");
  // A folder in the place of the marker's box copy: the run in the box writes its marker, but
  // the platform cannot carry it into the box, so the box is still not ready afterwards.
  ASSERT_TRUE(CreateFolders(BoxCopy(2, BoxReadyMarkerPath())));
  standin::ClearCallLog();
  Click(kCharacterButtonBase + 2);
  seen = Expect(BoxNotReadyMessage(L"Character 2"), L"8-box-not-ready");
  EXPECT_EQ(CountLines(Log(), L"readying VelmoraAccount2"), 1u);
  Answer(seen, 0);
  EXPECT_FALSE(IsBoxReady(2));
  EXPECT_TRUE(SteamsInBox(kBox2).empty());
  EXPECT_EQ(CountLines(Log(), L"play character 2 in VelmoraAccount2"), 0u);
  const auto calls = standin::ReadCallLog();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const std::wstring& line) { return line.find(L"--prepare-box") != std::wstring::npos; }))
      << "the box preparation did not run";
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::wstring& line) {
    return line.rfind(L"Portal.exe", 0) == 0 && ToLower(line).find(L"steam.exe") != std::wstring::npos;
  })) << "Steam was run in the box";

  SCOPED_TRACE("platform service stopped");
  ASSERT_TRUE(standin::StopStandinService());
  Click(kCharacterButtonBase + 2);
  seen = Expect(PlatformMissingMessage(), L"8-platform-missing");
  Answer(seen, 0);
  EXPECT_TRUE(SteamsInBox(kBox2).empty());
  EXPECT_FALSE(IsBoxReady(2));
  EXPECT_EQ(CountLines(Log(), L"play character 2 in VelmoraAccount2"), 0u);
  // Character 1 needs no platform.
  Click(kCharacterButtonBase + 1);
  EXPECT_TRUE(WaitFor([] { return GameWindow(L"", L"Velmora Chronicles - Character 1") != nullptr; }, 60000));
  EXPECT_EQ(CountLines(Log(), L"play character 1 in the computer's Steam"), 1u);
}

// Every run of the platform's start program is slow here: the reload of the box's settings and
// the box's first readying each take seconds, and the window must answer all the while.
TEST_F(EndToEnd, SlowBoxReadyingLeavesTheWindowAnswering) {
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe", L"4000"));
  Start();
  Click(kCharacterButtonBase + 2);
  int probes = 0;
  int unanswered = 0;
  bool clickedAgain = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        ++probes;
        if (!Answers()) ++unanswered;
        if (!clickedAgain && CountLines(Log(), L"readying VelmoraAccount2") == 1) {
          // Neither the character's button nor "Play all" starts it a second time.
          Shot(L"9-readying");
          Click(kCharacterButtonBase + 2);
          Click(kPlayAllButton);
          clickedAgain = true;
        }
        return AnyMessageUp(launcher.processId);
      },
      60000));
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe", L""));
  EXPECT_TRUE(clickedAgain);
  EXPECT_GT(probes, 20);
  EXPECT_EQ(unanswered, 0);

  const SeenMessage first = Expect(FirstSignInMessage(L"Character 2"), L"9-first-time-message");
  EXPECT_EQ(CountLines(Log(), L"readying VelmoraAccount2"), 1u);
  EXPECT_TRUE(IsBoxReady(2));
  EXPECT_TRUE(SteamsInBox(kBox2).empty());
  Answer(first, 0);
  ASSERT_TRUE(WaitFor([] { return GameWindow(kBox2, L"Velmora Chronicles - Character 2") != nullptr; }, 60000));
  EXPECT_FALSE(AnyMessageUp(launcher.processId));
  EXPECT_EQ(CountLines(Log(), L"play character 2 in VelmoraAccount2"), 1u);
  EXPECT_TRUE(ListProcessIds(L"VelmoraChronicles.exe").size() == 1u) << "a character started twice";
}

// The monitor's restart of a stalled box Steam ends the box's programs first, which waits on
// the platform's slow start program here: the window answers all the while, and the restart
// pause (3 s here) running out during that wait starts no second restart of the same box.
TEST_F(EndToEnd, SlowStallRestartLeavesTheWindowAnswering) {
  ReadyBox(2, kSecondAccount);
  WriteScenario(L"[Default]\r\nSignInMs=1\r\n[" + std::wstring(kBox2) + L"]\r\nAccount=" + kSecondAccount +
                L"\r\nStall=1\r\nStallBackdateS=120\r\nGame=0\r\n");
  // Only the ending of the box's programs is slow, so the start and Steam's runs keep their pace.
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe /terminate", L"4000"));
  launcher.exe = ShortDeadlinesLauncherPath();
  Start();
  Click(kCharacterButtonBase + 2);
  const std::wstring restart = L"the Steam of VelmoraAccount2 could not reach the Steam service and waits: starting it "
                               L"again";
  const std::wstring steamRun =
      L"Portal.exe " + RunInBoxArguments(kBox2, L"", FindSteamExe(), std::wstring(L"-silent -applaunch ") + kGameAppId);
  int probes = 0;
  int unanswered = 0;
  bool shot = false;
  // The start runs Steam once, the restart a second time once the box's programs have ended.
  EXPECT_TRUE(WaitFor(
      [&] {
        ++probes;
        if (!Answers()) ++unanswered;
        if (!shot && CountLines(Log(), restart) == 1) {
          Shot(L"10-restarting");
          shot = true;
        }
        return CountLines(Log(), steamRun) == 2;
      },
      60000));
  const std::vector<std::wstring> log = Log();
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe /terminate", L""));
  EXPECT_TRUE(shot);
  EXPECT_GT(probes, 20);
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(CountLines(log, L"play character 2 in VelmoraAccount2"), 1u);
  // The restart's line comes before its run of Steam, as when it waited on the window's thread,
  // and no other restart began in between.
  const auto restartAt = std::find(log.begin(), log.end(), restart);
  ASSERT_NE(restartAt, log.end());
  const auto runAt = std::find(restartAt, log.end(), steamRun);
  ASSERT_NE(runAt, log.end());
  EXPECT_EQ(std::count(restartAt, runAt, restart), 1) << "a second restart began while the first one waited";
}

// Signing a character out empties its box once the names page has gone, waiting on the
// platform's slow start program here: the window answers all the while.
TEST_F(EndToEnd, SlowSignOutLeavesTheWindowAnswering) {
  ReadyBox(2, kSecondAccount);
  Start();
  Click(kNamesButton);
  HWND page = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (page = FindPageWindow(launcher.processId, kNamesPageTitle)) != nullptr; }));
  ClickAt(page, NamesPageButtonRect(shown, {}, kSignOutButtonBase + 2));
  const std::wstring body = L"Steam will forget the account of Character 2 on this computer. Its game is closed if it "
                            L"is running.\n\nThe next time you press Play for it, Steam asks you to sign in again. Your "
                            L"character itself is not touched.";
  const SeenMessage question = Expect({L"Sign out Character 2?", body, {L"Sign out", L"Keep it"}, false},
                                      L"11-sign-out-question");
  Answer(question, 0);
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe", L"3000"));
  PressKey(page, VK_ESCAPE);
  int probes = 0;
  int unanswered = 0;
  // Both waits, the end of the box's programs and the emptying of the box, are slow.
  EXPECT_TRUE(WaitFor(
      [&] {
        ++probes;
        if (!Answers()) ++unanswered;
        return !IsBoxReady(2);
      },
      60000));
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe", L""));
  EXPECT_GT(probes, 20);
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(CountLines(Log(), L"signing out VelmoraAccount2"), 1u);
  Shot(L"11-signed-out");
}

// A close while a start waits ends the launcher once the start is over, not under it.
TEST_F(EndToEnd, ClosingDuringASlowStartEndsAfterIt) {
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"Portal.exe", L"3000"));
  Start();
  Click(kCharacterButtonBase + 2);
  ASSERT_TRUE(WaitFor([&] { return CountLines(Log(), L"readying VelmoraAccount2") == 1; }, 30000));
  PostMessageW(launcher.window, WM_CLOSE, 0, 0);
  WaitFor([] { return false; }, 500);
  EXPECT_TRUE(IsWindow(launcher.window));
  EXPECT_TRUE(Answers());
  const SeenMessage first = Expect(FirstSignInMessage(L"Character 2"), L"9-close-during-start");
  Answer(first, 1);  // "Not now"
  EXPECT_EQ(launcher.WaitForExit(15000), 0);
  EXPECT_EQ(CountLines(Log(), L"play character 2 in VelmoraAccount2"), 0u);
  EXPECT_TRUE(SteamsInBox(kBox2).empty());
}

TEST_F(EndToEnd, SecondStartBringsTheFirstWindowForward) {
  Start();
  // Minimised, the first window has to be restored to come forward: a change seen from here
  // without depending on which window the display gave the focus to.
  ShowWindow(launcher.window, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsIconic(launcher.window) != FALSE; }));
  LauncherRun second;
  ASSERT_TRUE(second.Start(false));
  EXPECT_EQ(second.WaitForExit(30000), 0);
  EXPECT_TRUE(WaitFor([&] { return !IsIconic(launcher.window); }, 5000));
  EXPECT_TRUE(IsWindowVisible(launcher.window));
  EXPECT_EQ(FindPageWindow(second.processId, kLauncherTitle), nullptr);
  Shot(L"9-brought-forward");
}

}  // namespace
