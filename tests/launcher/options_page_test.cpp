// The options page on real windows: its switches and action buttons, OK and Cancel, and the
// way from the names page to it and back into the saved settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "launcher/launcher_page.h"
#include "launcher/options_page.h"
#include "launcher/settings_page.h"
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
  explicit TestOptionsPage(OptionActions actions = {}) {
    // These tests need no stand-in world, so nothing else may have registered the class yet.
    ui_testing::RegisterPageClassOnce();
    page.actions = std::move(actions);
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
