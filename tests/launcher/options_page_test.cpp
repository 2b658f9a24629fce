// The options page on real windows: its switches and action buttons, OK and Cancel, and the
// way from the names page to it and back into the saved settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "launcher/launcher_page.h"
#include "launcher/options_page.h"
#include "launcher/settings_page.h"
#include <windows.h>
#include <commctrl.h>

#include "launcher/character_keys_rule.h"
#include "shared/hot_keys.h"
#include "shared/settings.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/ui/window_fixture.h"
#include "ui/gdi.h"
#include "ui/page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using namespace launcher_testing;

const ui::Button* FindButton(const ui::Page& page, int id) {
  const auto it = std::find_if(page.buttons.begin(), page.buttons.end(), [id](const ui::Button& b) { return b.id == id; });
  return it == page.buttons.end() ? nullptr : &*it;
}

struct TestOptionsPage {
  explicit TestOptionsPage(OptionActions actions = {}, const Settings& settings = {}) {
    // These tests need no stand-in world, so nothing else may have registered the class yet.
    ui_testing::RegisterPageClassOnce();
    page.actions = std::move(actions);
    page.settings = settings;
    EXPECT_TRUE(page.Create(kOptionsPageTitle, kOptionsPageWidth, 700, nullptr, false, nullptr));
  }
  ~TestOptionsPage() {
    if (IsWindow(page.hwnd)) DestroyWindow(page.hwnd);
  }
  OptionsPage page;
};

TEST(OptionsPage, SwitchesFlipTheirOwnSettingOnly) {
  struct Case {
    int id;
    bool Settings::*field;
    const wchar_t* text;
  } cases[] = {
      {kPlacesSwitch, &Settings::restoreWindowPlaces, L"Put each character's game window back where it was"},
      {kOneAfterAnotherSwitch, &Settings::startOneAfterAnother, L"Start characters one after another"},
      {kFullSpeedSwitch, &Settings::frontGameFullSpeed, L"Let the game in front run at full speed"},
      {kShortcutsSwitch, &Settings::characterShortcuts, L"Put a desktop shortcut for each character"},
      {kUpdateCheckSwitch, &Settings::checkForUpdates, L"Look for a new version once a day"},
      {kNotificationAreaSwitch, &Settings::keepInNotificationArea,
       L"Keep the launcher in the notification area when I close its window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TestOptionsPage options;
    OptionsPage& page = options.page;
    const Settings before = page.settings;
    const bool was = before.*c.field;
    ASSERT_NE(FindButton(page, c.id), nullptr);
    EXPECT_EQ(FindButton(page, c.id)->label, SwitchLabel(c.text, was));
    // The page is wide enough for every switch's label whole, on or off (regression: the
    // notification-area switch's label ended in an ellipsis).
    const ui::WindowDc dc(page.hwnd);
    const auto drawnWhole = [&] {
      ui::Button whole = *FindButton(page, c.id);
      whole.shortenFrom = 0;  // the whole label measured as the button measures a name
      whole.shortenCount = whole.label.size();
      return ui::LabelAsDrawn(dc.Get(), whole, page.dpi) == whole.label;
    };
    EXPECT_TRUE(drawnWhole());
    page.OnButton(c.id);
    EXPECT_EQ(page.settings.*c.field, !was);
    EXPECT_EQ(FindButton(page, c.id)->label, SwitchLabel(c.text, !was));
    EXPECT_TRUE(drawnWhole());
    EXPECT_EQ(FindButton(page, c.id)->style, !was ? ui::Blue : ui::Plain);
    for (const Case& other : cases) {
      if (other.id == c.id) continue;
      EXPECT_EQ(page.settings.*other.field, before.*other.field) << other.id;
    }
  }
  EXPECT_EQ(SwitchLabel(L"Thing", true), L"\u2611  Thing: ON");
  EXPECT_EQ(SwitchLabel(L"Thing", false), L"\u2610  Thing: OFF");
}

// An action that the launcher does not offer is shown, greyed; one it offers runs on its press
// with the options page as the owner of anything it shows, and the page stays open.
TEST(OptionsPage, ActionButtonsRunTheirActionAndKeepThePage) {
  {
    TestOptionsPage options;
    EXPECT_FALSE(FindButton(options.page, kArrangeButton)->enabled);
    EXPECT_FALSE(FindButton(options.page, kReportButton)->enabled);
    options.page.OnButton(kArrangeButton);  // nothing to run: no crash
    EXPECT_TRUE(IsWindow(options.page.hwnd));
  }
  int arranged = 0;
  int reported = 0;
  HWND owner = nullptr;
  TestOptionsPage options({[&](HWND page) {
                              ++arranged;
                              owner = page;
                            }, [&](HWND) { ++reported; }});
  EXPECT_TRUE(FindButton(options.page, kArrangeButton)->enabled);
  EXPECT_TRUE(FindButton(options.page, kReportButton)->enabled);
  options.page.OnButton(kArrangeButton);
  options.page.OnButton(kReportButton);
  EXPECT_EQ(arranged, 1);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(owner, options.page.hwnd);
  EXPECT_TRUE(IsWindow(options.page.hwnd));
  EXPECT_FALSE(options.page.accepted);
}

bool HasText(const ui::Page& page, const std::wstring& text) {
  return std::any_of(page.texts.begin(), page.texts.end(), [&](const ui::TextItem& t) { return t.text == text; });
}

// Shown by the page itself (the page's own window is not shown in these tests).
bool Shown(HWND field) { return (GetWindowLongPtrW(field, GWL_STYLE) & WS_VISIBLE) != 0; }

HotKey FieldKey(HWND field) {
  return KeyFromControlValue(static_cast<uint32_t>(SendMessageW(field, HKM_GETHOTKEY, 0, 0)));
}

// The key fields: one per played character and one for the next game, only while the switch is
// on, each showing its key; and under a field what keeps its key from working.
TEST(OptionsPage, KeyFieldsFollowTheSwitchAndTheCount) {
  Settings settings;
  settings.characterCount = 3;
  for (int n = 1; n <= kMaxCharacters; ++n) settings.names[n] = L"Character " + std::to_wstring(n);
  TestOptionsPage options({}, settings);
  OptionsPage& page = options.page;
  for (HWND field : page.keyFields) EXPECT_EQ(field, nullptr) << "no field while the switch is off";
  ASSERT_NE(FindButton(page, kCharacterKeysSwitch), nullptr);
  EXPECT_EQ(FindButton(page, kCharacterKeysSwitch)->label,
            SwitchLabel(L"Keys bring a character's game to the front", false));

  page.OnButton(kCharacterKeysSwitch);
  EXPECT_TRUE(page.settings.characterKeysOn);
  for (int slot = 0; slot < kKeySlots; ++slot) {
    SCOPED_TRACE(slot);
    const bool played = slot <= 3;
    EXPECT_EQ(page.keyFields[slot] != nullptr, played);
    if (!played) continue;
    ui_testing::Pump();
    EXPECT_TRUE(Shown(page.keyFields[slot]));
    EXPECT_EQ(FieldKey(page.keyFields[slot]), slot == 0 ? DefaultNextGameKey() : DefaultCharacterKey(slot));
    EXPECT_EQ(page.keyProblems[slot], KeyProblem{});
  }
  EXPECT_TRUE(HasText(page, L"The next playing character"));

  page.OnButton(kCharacterKeysSwitch);
  EXPECT_FALSE(page.settings.characterKeysOn);
  for (int slot = 0; slot <= 3; ++slot) EXPECT_FALSE(Shown(page.keyFields[slot])) << slot;
  EXPECT_FALSE(HasText(page, L"The next playing character"));
}

TEST(OptionsPage, AKeyTakenElsewhereOrGivenTwiceIsNamed) {
  Settings settings;
  settings.characterCount = 4;
  settings.characterKeysOn = true;
  settings.names = {L"", L"Aria", L"Brannoc", L"Cyra", L"Dain", L"Character 5", L"Character 6", L""};
  settings.characterKeys[4] = DefaultCharacterKey(2);
  // Another registration holds Ctrl+Alt+3, as another program's would.
  ASSERT_TRUE(RegisterHotKey(nullptr, 0x7003, MOD_CONTROL | MOD_ALT, '3'));
  {
    TestOptionsPage options({}, settings);
    EXPECT_TRUE(HasText(options.page, L"Ctrl+Alt+3 is used by another program"));
    EXPECT_EQ(options.page.keyProblems[3].kind, KeyProblemKind::Taken);
    EXPECT_TRUE(HasText(options.page, L"Ctrl+Alt+2 is already the key of Brannoc"));
    EXPECT_EQ(options.page.keyProblems[4].kind, KeyProblemKind::Twice);
    EXPECT_EQ(options.page.keyProblems[2], KeyProblem{}) << "the first keeps it";
    // The guide's picture of the keys.
    ShowWindow(options.page.hwnd, SW_SHOW);
    UpdateWindow(options.page.hwnd);
    ui_testing::Pump();
    EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\options-keys.png",
                                     ui_testing::Capture(options.page.hwnd)));
  }
  UnregisterHotKey(nullptr, 0x7003);
  TestOptionsPage options({}, settings);
  EXPECT_FALSE(HasText(options.page, L"Ctrl+Alt+3 is used by another program")) << "free again";
  EXPECT_EQ(options.page.keyProblems[3], KeyProblem{});
}

// A key pressed in a field: the control's own rules make a plain key Ctrl+Alt and that key; the
// page takes it at once; a combination that cannot be a key puts the field back.
TEST(OptionsPage, KeysPressedIntoAFieldAreTakenAndOkKeepsThem) {
  Settings settings;
  settings.characterKeysOn = true;
  TestOptionsPage options({}, settings);
  OptionsPage& page = options.page;
  const HWND field = page.keyFields[2];
  ASSERT_NE(field, nullptr);
  struct Case {
    WPARAM key;
    const wchar_t* kept;
    const char* why;
  } cases[] = {
      {'7', L"Ctrl+Alt+7", "a plain 7 becomes Ctrl+Alt+7"},
      {VK_F12, L"Ctrl+Alt+7", "F12 is no key: the field goes back"},
      {'Q', L"Ctrl+Alt+Q", "a letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetFocus(field);
    SendMessageW(field, WM_KEYDOWN, c.key, 1);
    SendMessageW(field, WM_KEYUP, c.key, 0xC0000001);
    ui_testing::Pump();
    EXPECT_EQ(KeyName(page.settings.characterKeys[2]), c.kept);
    EXPECT_EQ(KeyName(FieldKey(field)), c.kept);
  }
  page.OnButton(kOptionsOkButton);
  EXPECT_TRUE(page.accepted);
  EXPECT_EQ(KeyName(page.settings.characterKeys[2]), L"Ctrl+Alt+Q");
  EXPECT_EQ(page.settings.characterKeys[1], DefaultCharacterKey(1)) << "the other fields keep theirs";
}

class OptionsFromNamesPage : public testing::Test {
 protected:
  void SetUp() override { DeleteFileW(SettingsFilePath().c_str()); }
  void TearDown() override { EndEverything(); }
};

// OK on the options page hands the switches to the names page; only its Save keeps them.
TEST_F(OptionsFromNamesPage, OkThenSaveKeepsTheSwitchesCancelDropsThem) {
  struct Case {
    int optionsEnd;
    int namesEnd;
    bool kept;
    const char* why;
  } cases[] = {
      {kOptionsOkButton, kSaveButton, true, "OK, then Save"},
      {kOptionsCancelButton, kSaveButton, false, "Cancel on the options page"},
      {kOptionsOkButton, kCancelButton, false, "Cancel on the names page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestLauncher launcher(2);
    g_pageSteps = {
        {kNamesPageTitle, [](HWND names) { PageOf(names).OnButton(kMoreOptionsButton); }},
        {kOptionsPageTitle,
         [&](HWND options) {
           PageOf(options).OnButton(kFullSpeedSwitch);
           PageOf(options).OnButton(kPlacesSwitch);
           PageOf(options).OnButton(c.optionsEnd);
         }},
        {kNamesPageTitle, [&](HWND names) { PageOf(names).OnButton(c.namesEnd); }},
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, RunPageSteps);
    launcher.page.OpenNamesPage();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_pageSteps.empty());
    EXPECT_EQ(launcher.page.settings.frontGameFullSpeed, c.kept);
    EXPECT_EQ(launcher.page.settings.restoreWindowPlaces, !c.kept);
    EXPECT_EQ(LoadSettings().frontGameFullSpeed, c.kept);
  }
}

}  // namespace
