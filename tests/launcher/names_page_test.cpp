// The names page on a real (hidden) window: its layout for each count, the name fields and how
// names are cleaned, the keys, and what the launcher applies when the page ends, sign-outs
// carried out on stand-in boxes.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>

#include "launcher/settings_page.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "tests/launcher/stand_in_world.h"
#include "ui/gdi.h"
#include "ui/message_page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;

// The stand-in world is installed by start_flow_test.cpp, once for the whole program.

std::vector<int> ButtonIds(const ui::Page& page) {
  std::vector<int> ids;
  for (const ui::Button& button : page.buttons) ids.push_back(button.id);
  return ids;
}

const ui::Button* FindButton(const ui::Page& page, int id) {
  for (const ui::Button& button : page.buttons) {
    if (button.id == id) return &button;
  }
  return nullptr;
}

// A names page on a hidden window, as OpenNamesPage makes it.
struct TestNamesPage {
  explicit TestNamesPage(int count) {
    page.settings.characterCount = count;
    for (int k = 1; k <= 6; ++k) page.settings.names[k] = L"Name" + std::to_wstring(k);
    EXPECT_TRUE(page.Create(kNamesPageTitle, 600, 640, nullptr, false, nullptr));
  }
  ~TestNamesPage() {
    if (IsWindow(page.hwnd)) DestroyWindow(page.hwnd);
  }
  SettingsPage page;
};

std::wstring FieldText(HWND field) { return WindowTitle(field); }

// Runs `act` on the names page once OpenNamesPage shows it, from a timer that its modal loop
// dispatches; then `answer` on each message page that comes up over it.
std::function<void(SettingsPage&)> g_act;
int g_answer = -1;

void CALLBACK ActOnPages(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND message = FindWindowW(ui::kPageClassName, L"Velmora Dodududi")) {
    auto* page = reinterpret_cast<ui::MessagePage*>(GetWindowLongPtrW(message, GWLP_USERDATA));
    if (g_answer >= 0) {
      page->OnButton(g_answer);
    } else {
      PostMessageW(message, WM_CLOSE, 0, 0);
    }
    return;
  }
  HWND names = FindWindowW(ui::kPageClassName, kNamesPageTitle);
  if (!names || !g_act) return;
  auto act = std::move(g_act);
  g_act = nullptr;
  act(*reinterpret_cast<SettingsPage*>(GetWindowLongPtrW(names, GWLP_USERDATA)));
}

void OpenNamesPageAndAct(Launcher& launcher, std::function<void(SettingsPage&)> act, int answer = 0) {
  g_act = std::move(act);
  g_answer = answer;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, ActOnPages);
  launcher.OpenNamesPage();
  KillTimer(nullptr, timer);
}

size_t CountLogLines(const std::wstring& text) {
  const std::wstring log = ReadTextFile(LogFilePath());
  size_t count = 0;
  for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

// Whether settings were saved since the test began (merely asking for the file's path makes an
// empty one).
bool SettingsWritten() { return ReadTextFile(SettingsFilePath()).find(L"Count") != std::wstring::npos; }

class NamesPageTest : public testing::Test {
 protected:
  void SetUp() override { DeleteFileW(SettingsFilePath().c_str()); }
  void TearDown() override { EndEverything(); }
};

TEST_F(NamesPageTest, LayoutFollowsTheCount) {
  for (int count = 2; count <= 6; ++count) {
    SCOPED_TRACE(count);
    TestNamesPage names(count);
    std::vector<int> expected = {12, 13, 14, 15, 16};
    for (int k = 2; k <= count; ++k) expected.push_back(30 + k);
    expected.insert(expected.end(), {22, 23, 20, 21});
    EXPECT_EQ(ButtonIds(names.page), expected);
    for (int k = 2; k <= 6; ++k) {
      EXPECT_EQ(FindButton(names.page, 10 + k)->style, k == count ? ui::Blue : ui::Plain) << k;
    }
    for (int k = 1; k <= 6; ++k) {
      ASSERT_NE(names.page.nameEdits[k], nullptr) << k;  // hidden ones are made as well
      EXPECT_EQ(IsWindowVisible(names.page.nameEdits[k]) != FALSE, false);  // the page itself is hidden
      EXPECT_EQ((GetWindowLongW(names.page.nameEdits[k], GWL_STYLE) & WS_VISIBLE) != 0, k <= count) << k;
      EXPECT_EQ(SendMessageW(names.page.nameEdits[k], EM_GETLIMITTEXT, 0, 0), 24) << k;
    }
  }
}

TEST_F(NamesPageTest, CountAndOptionButtonsKeepTheTypedNames) {
  TestNamesPage names(4);
  SettingsPage& page = names.page;
  SetWindowTextW(page.nameEdits[1], L"  Aria ");
  SetWindowTextW(page.nameEdits[3], L"   ");
  SetWindowTextW(page.nameEdits[4], L"Dorn");
  page.OnButton(12);  // down to 2: 3 and 4 hidden, their names kept
  EXPECT_EQ(page.settings.characterCount, 2);
  EXPECT_EQ(page.settings.names[1], L"Aria");
  EXPECT_EQ(FieldText(page.nameEdits[1]), L"Aria");  // the spaces are gone from the field too
  EXPECT_EQ(page.settings.names[3], L"Character 3");
  EXPECT_EQ(page.settings.names[4], L"Dorn");
  EXPECT_EQ((GetWindowLongW(page.nameEdits[4], GWL_STYLE) & WS_VISIBLE), 0);
  page.OnButton(14);  // up to 4 again: the names come back
  EXPECT_EQ(FieldText(page.nameEdits[4]), L"Dorn");
  EXPECT_NE((GetWindowLongW(page.nameEdits[4], GWL_STYLE) & WS_VISIBLE), 0);

  EXPECT_FALSE(page.settings.closeSteamAfterStart);
  page.OnButton(22);
  EXPECT_TRUE(page.settings.closeSteamAfterStart);
  EXPECT_EQ(FindButton(page, 22)->label, L"\u2611  Close the extra Steam after the game starts: ON");
  EXPECT_EQ(FindButton(page, 22)->style, ui::Blue);
  page.OnButton(22);
  EXPECT_EQ(FindButton(page, 22)->label, L"\u2610  Close the extra Steam after the game starts: OFF");
}

TEST_F(NamesPageTest, EnterSavesEvenWithACountButtonFocused) {
  TestNamesPage names(3);
  SettingsPage& page = names.page;
  const auto ids = ButtonIds(page);
  page.focus = static_cast<int>(std::find(ids.begin(), ids.end(), 15) - ids.begin());
  SendMessageW(page.hwnd, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(page.saved);
  EXPECT_EQ(page.settings.characterCount, 3);  // not the focused count
  EXPECT_FALSE(IsWindow(page.hwnd));
}

TEST_F(NamesPageTest, EditFieldsAreDarkOnWhite) {
  TestNamesPage names(2);
  const ui::WindowDc dc(names.page.nameEdits[1]);
  const LRESULT brush = SendMessageW(names.page.hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.Get()),
                                     reinterpret_cast<LPARAM>(names.page.nameEdits[1]));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetTextColor(dc.Get()), RGB(36, 30, 24));
  EXPECT_EQ(GetBkColor(dc.Get()), RGB(255, 255, 255));
}

TEST_F(NamesPageTest, SavedPageIsAppliedAndWrittenOnce) {
  TestLauncher launcher(2);
  OpenNamesPageAndAct(launcher.page, [](SettingsPage& page) {
    SetWindowTextW(page.nameEdits[2], L" Brannoc ");
    page.OnButton(13);
    page.OnButton(20);
  });
  EXPECT_EQ(launcher.page.settings.characterCount, 3);
  EXPECT_EQ(launcher.page.settings.names[2], L"Brannoc");
  EXPECT_EQ(launcher.page.statusText, L"Saved.");
  const Settings stored = LoadSettings();
  EXPECT_EQ(stored.characterCount, 3);
  EXPECT_EQ(stored.names[2], L"Brannoc");
  EXPECT_EQ(stored.names[1], L"Ann");
}

TEST_F(NamesPageTest, CancelWithoutSignOutChangesNothing) {
  TestLauncher launcher(2);
  launcher.page.statusText = L"before";
  for (const auto& end : std::vector<std::function<void(SettingsPage&)>>{
           [](SettingsPage& page) { page.OnButton(21); },
           [](SettingsPage& page) { SendMessageW(page.hwnd, WM_KEYDOWN, VK_ESCAPE, 0); },
           [](SettingsPage& page) { SendMessageW(page.hwnd, WM_CLOSE, 0, 0); }}) {
    OpenNamesPageAndAct(launcher.page, [&](SettingsPage& page) {
      page.OnButton(16);
      end(page);
    });
    EXPECT_EQ(launcher.page.settings.characterCount, 2);
    EXPECT_EQ(launcher.page.statusText, L"before");
    EXPECT_FALSE(SettingsWritten());
  }
}

TEST_F(NamesPageTest, SignOutIsCarriedOutAfterCancelEvenForAHiddenCharacter) {
  TestLauncher launcher(4);
  const DWORD game = StartGame(BoxName(4));
  const std::wstring marker = BoxPath(4, BoxReadyMarkerPath());
  ASSERT_TRUE(CreateFolders(ParentFolder(marker)));
  ASSERT_TRUE(WriteWholeFile(marker, "ready"));
  const size_t before = CountLogLines(L"signing out VelmoraAccount4");
  OpenNamesPageAndAct(launcher.page, [](SettingsPage& page) {
    page.OnButton(34);  // the question is answered "Sign out"
    EXPECT_EQ(page.signedOut, std::vector<int>{4});
    EXPECT_EQ(FindButton(page, 34)->label, L"Signed out");
    EXPECT_FALSE(FindButton(page, 34)->enabled);
    page.OnButton(13);
    page.OnButton(21);
  });
  EXPECT_EQ(CountLogLines(L"signing out VelmoraAccount4"), before + 1);
  EXPECT_FALSE(IsBoxReady(4));
  const auto games = ListProcessIds(L"VelmoraChronicles.exe");
  EXPECT_EQ(std::find(games.begin(), games.end(), game), games.end());
  // The page's own changes are dropped; the launcher's settings are written once more.
  EXPECT_EQ(launcher.page.settings.characterCount, 4);
  EXPECT_EQ(LoadSettings().characterCount, 4);
  EXPECT_EQ(launcher.page.statusText, L"Saved. Steam has forgotten the account(s) you signed out.");
}

// Regression: a warning the monitor raised over the launcher while the names page was open
// enabled the launcher again when it closed. The launcher then took clicks behind the names
// page ("Add another character", a second names page) that the page's Save undid.
TEST_F(NamesPageTest, MonitorWarningLeavesTheLauncherDisabledBehindThePage) {
  TestLauncher launcher(2);
  const std::wstring logins = MapIntoBox(BoxRootFolder(BoxName(2)), SteamFolder() + L"\\config\\loginusers.vdf",
                                         KnownFolder(FOLDERID_Profile));
  ASSERT_TRUE(CreateFolders(ParentFolder(logins)));
  ASSERT_TRUE(WriteWholeFile(logins, "\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"usual.account\"\n\t}\n}\n"));
  StartGame(BoxName(2));
  bool enabledDuringPage = true;
  bool warned = false;
  OpenNamesPageAndAct(launcher.page, [&](SettingsPage& page) {
    launcher.page.MonitorPass(false);  // raises the usual-account warning, answered at once
    warned = launcher.page.characters[2].accountChecked;
    enabledDuringPage = IsWindowEnabled(launcher.page.hwnd) != FALSE;
    page.OnButton(kSaveButton);
  });
  EXPECT_TRUE(warned);
  EXPECT_FALSE(enabledDuringPage);
  EXPECT_TRUE(IsWindowEnabled(launcher.page.hwnd)) << "the names page enables it when it ends";
}

TEST_F(NamesPageTest, KeepItSignsNothingOut) {
  TestLauncher launcher(2);
  OpenNamesPageAndAct(
      launcher.page,
      [](SettingsPage& page) {
        page.OnButton(32);
        EXPECT_TRUE(page.signedOut.empty());
        EXPECT_TRUE(FindButton(page, 32)->enabled);
        page.OnButton(21);
      },
      1);
  EXPECT_FALSE(SettingsWritten());
}

}  // namespace
