// Every page on the screens players have: 1366x768 and 1280x720 at 96 DPI, 1920x1080 at 144 DPI
// and 1280x720 at 192 DPI, with six characters: the launcher, the names, options and message pages, and the
// setup program's page. Each screen is a Wine virtual desktop of that size, in which
// this program runs again with the screen's name; there it opens the real pages and checks
// that every window lies inside the work area and every button is in view or is brought into
// view by the keyboard, the closing buttons always, and that every button's label shows its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_page.h"
#include "launcher/options_page.h"
#include "launcher/roster_texts.h"
#include "launcher/settings_page.h"
#include "setup/page_texts.h"
#include "setup/setup_page.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/support/scratch.h"
#include "tests/ui/window_fixture.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/message_page.h"

using namespace launcher;  // the launcher's code under test

namespace {

using launcher_testing::TestLauncher;

struct Screen {
  const wchar_t* name;  // also the virtual desktop's
  int width, height, dpi;
};
constexpr Screen kScreens[] = {
    {L"VelmoraFit1366x768", 1366, 768, 96},
    {L"VelmoraFit1280x720", 1280, 720, 96},
    {L"VelmoraFit1920x1080", 1920, 1080, 144},
    // The smallest screen at the highest DPI: pages wider than it open narrower than designed.
    {L"VelmoraFit1280x720at192", 1280, 720, 192},
};
constexpr char kScreenVariable[] = "VELMORA_FIT_SCREEN";

const Screen* ScreenNamed(const char* name) {
  for (const Screen& s : kScreens) {
    if (name && std::wstring(name, name + std::strlen(name)) == s.name) return &s;
  }
  return nullptr;
}

RECT OnScreen(HWND window, RECT rect) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
  char text[80] = {};
  snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

// The part of the client area where a button shows whole: above the footer for the part that
// scrolls, below its top for the footer.
RECT VisibleBand(const ui::Page& page, bool inFooter) {
  RECT client = {};
  GetClientRect(page.hwnd, &client);
  if (page.View().maxScroll <= 0) return client;
  if (inFooter) {
    client.top = page.View().bodyBottom;
  } else {
    client.bottom = page.View().bodyBottom;
  }
  return client;
}

// Whether a button's label, as the button draws it (a long name shortened where it may be),
// fits its label area; one that does not is drawn with its end cut off.
bool LabelShowsItsEnd(const ui::Page& page, const ui::Button& button) {
  ui::WindowDc dc(page.hwnd);
  const std::wstring drawn = ui::LabelAsDrawn(dc.Get(), button, page.dpi);
  ui::SelectedObject font(dc.Get(), ui::GetFont(button.large ? 22 : 15, true, page.dpi));
  SIZE size = {};
  GetTextExtentPoint32W(dc.Get(), drawn.c_str(), static_cast<int>(drawn.size()), &size);
  const RECT area = ui::LabelArea(button.rect, page.dpi);
  return size.cx <= area.right - area.left;
}

bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

void SavePicture(const ui::Page& page, const std::wstring& name) {
  InvalidateRect(page.hwnd, nullptr, FALSE);
  UpdateWindow(page.hwnd);
  EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\" + name, ui_testing::Capture(page.hwnd)));
}

// The page's window inside the work area; each button in view, or brought into view when the
// keyboard's focus reaches it; the buttons kept in view (`kept`: the closing ones) in view at
// either end of the scroll.
void CheckPage(ui::Page& page, const RECT& work, const std::wstring& picture, const std::vector<int>& kept) {
  ShowWindow(page.hwnd, SW_SHOW);
  SetForegroundWindow(page.hwnd);
  SetFocus(page.hwnd);
  ui_testing::Pump();
  RECT window = {};
  GetWindowRect(page.hwnd, &window);
  EXPECT_TRUE(Inside(window, work)) << "window " << Describe(window) << " work area " << Describe(work);
  SavePicture(page, picture + L".png");

  // Tab stops at the page's fields too (the names page's name fields).
  int stops = static_cast<int>(page.buttons.size());
  for (HWND child = GetWindow(page.hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++stops;
  for (size_t i = 0; i < page.buttons.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "button " << i << " id " << page.buttons[i].id);
    if (!page.buttons[i].enabled) continue;  // the keyboard does not stop on it; nothing to reach
    for (int tabs = 0; page.focus != static_cast<int>(i) && tabs <= stops; ++tabs) {
      SendMessageW(page.hwnd, WM_KEYDOWN, VK_TAB, 0);
    }
    ASSERT_EQ(page.focus, static_cast<int>(i));
    const ui::Button& b = page.buttons[i];
    EXPECT_TRUE(Inside(b.rect, VisibleBand(page, Has(kept, b.id))))
        << "button " << Describe(b.rect) << " not in view";
    EXPECT_TRUE(Inside(OnScreen(page.hwnd, b.rect), work)) << "button off the work area";
    // Regression: the options page, narrower than designed at 192 DPI on 1280x720, cut
    // ": ON" / ": OFF" off its switches.
    EXPECT_TRUE(LabelShowsItsEnd(page, b)) << "label cut: " << testing::PrintToString(b.label);
  }
  for (WPARAM end : {VK_HOME, VK_END}) {
    SendMessageW(page.hwnd, WM_KEYDOWN, end, 0);
    for (int id : kept) {
      SCOPED_TRACE(id);
      for (const ui::Button& b : page.buttons) {
        if (b.id != id) continue;
        EXPECT_TRUE(Inside(b.rect, VisibleBand(page, true))) << "a closing button left the view";
      }
    }
  }
  if (page.View().maxScroll > 0) {
    SendMessageW(page.hwnd, WM_KEYDOWN, VK_HOME, 0);
    SendMessageW(page.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_GT(page.View().scroll, 0) << "the mouse wheel scrolls";
    SendMessageW(page.hwnd, WM_KEYDOWN, VK_NEXT, 0);
    SavePicture(page, picture + L"-scrolled.png");
  }
}

class PagesOnThisScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() { ui_testing::RegisterPageClassOnce(); }
};

// Runs only inside a screen of its own, started by PagesOnScreens below.
TEST_F(PagesOnThisScreen, EveryButtonIsInTheWorkAreaOrReachedByScrolling) {
  const Screen* screen = ScreenNamed(std::getenv(kScreenVariable));
  if (!screen) GTEST_SKIP() << "runs inside a virtual desktop of its own";
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), screen->width) << "not the screen asked for";
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), screen->height);
  MONITORINFO info = {sizeof info};
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT work = info.rcWork;
  const std::wstring stem = std::to_wstring(screen->width) + L"x" + std::to_wstring(screen->height) + L"-" +
                            std::to_wstring(screen->dpi) + L"dpi";

  TestLauncher launcher(6);
  Launcher& page = launcher.page;
  ASSERT_EQ(page.dpi, screen->dpi) << "not the DPI asked for";
  // A long name on a playing character: "is playing" stays on its button.
  page.settings.names[3] = L"Bartholomew Featherstone";
  page.characters[3].gameProcessId = 1234;
  page.statusText = AddedStatus(page.settings.names[6]);
  page.Relayout();
  {
    SCOPED_TRACE("launcher");
    CheckPage(page, work, L"fit-launcher-" + stem, {kNamesButton, kHelpButton});
  }
  {
    SCOPED_TRACE("names page");
    SettingsPage names;
    names.settings = page.settings;
    ASSERT_TRUE(names.Create(kNamesPageTitle, 600, 640, page.hwnd, false, nullptr));
    CheckPage(names, work, L"fit-names-" + stem, {kMoreOptionsButton, kSaveButton, kCancelButton});
    // A name field that takes the focus is scrolled into view, whole, above the closing row.
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE(k);
      SendMessageW(names.hwnd, WM_KEYDOWN, k % 2 ? VK_END : VK_HOME, 0);
      SetFocus(names.nameEdits[k]);
      ui_testing::Pump();
      RECT field = {};
      GetWindowRect(names.nameEdits[k], &field);
      RECT body = {};
      GetClientRect(names.hwnd, &body);
      body.bottom = names.View().maxScroll > 0 ? names.View().bodyBottom : body.bottom;
      EXPECT_TRUE(Inside(field, OnScreen(names.hwnd, body))) << "field " << Describe(field);
    }
    DestroyWindow(names.hwnd);
  }
  {
    SCOPED_TRACE("options page");
    OptionsPage options;
    options.settings = page.settings;
    ASSERT_TRUE(options.Create(kOptionsPageTitle, kOptionsPageWidth, 700, page.hwnd, false, nullptr));
    CheckPage(options, work, L"fit-options-" + stem, {kOptionsOkButton, kOptionsCancelButton});
    DestroyWindow(options.hwnd);
  }
  {
    SCOPED_TRACE("options page with the characters' keys");
    OptionsPage options;
    options.settings = page.settings;
    options.settings.characterKeysOn = true;
    // A key given twice shows its line under the field.
    options.settings.characterKeys[5] = options.settings.characterKeys[4];
    ASSERT_TRUE(options.Create(kOptionsPageTitle, kOptionsPageWidth, 700, page.hwnd, false, nullptr));
    CheckPage(options, work, L"fit-options-keys-" + stem, {kOptionsOkButton, kOptionsCancelButton});
    // A key field that takes the focus is scrolled into view, whole, above the closing row.
    for (HWND field : options.keyFields) {
      if (!field) continue;
      SendMessageW(options.hwnd, WM_KEYDOWN, VK_HOME, 0);
      SetFocus(field);
      ui_testing::Pump();
      RECT placed = {};
      GetWindowRect(field, &placed);
      RECT body = {};
      GetClientRect(options.hwnd, &body);
      body.bottom = options.View().maxScroll > 0 ? options.View().bodyBottom : body.bottom;
      EXPECT_TRUE(Inside(placed, OnScreen(options.hwnd, body))) << "field " << Describe(placed);
    }
    DestroyWindow(options.hwnd);
  }
  {
    SCOPED_TRACE("help message");
    ui::MessagePage help;
    help.heading = L"How it works";
    help.body = HelpBody(page.settings.names, page.settings.characterCount);
    help.labels = {L"OK"};
    ASSERT_TRUE(help.Create(L"Velmora Dodududi", 620, 300, page.hwnd, false, nullptr));
    CheckPage(help, work, L"fit-help-" + stem, {0});
    DestroyWindow(help.hwnd);
  }
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "remove page" : "setup page");
    setup::SetupPage offer(remove);
    ASSERT_TRUE(offer.Create(L"Velmora Dodududi Setup", 600, 420, nullptr, false, nullptr));
    CheckPage(offer, work, (remove ? L"fit-remove-" : L"fit-setup-") + stem,
              {setup::kStartJobButton, setup::kCancelButton, setup::kGetSteamButton});
    DestroyWindow(offer.hwnd);
  }
}

// Sets the DPI Wine gives the programs started after it, and puts the old value back.
class SystemDpi {
 public:
  explicit SystemDpi(int dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return;
    }
    DWORD size = sizeof old_;
    had_ = RegQueryValueExW(key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
    const DWORD value = static_cast<DWORD>(dpi);
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  ~SystemDpi() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    if (had_) {
      RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    } else {
      RegDeleteValueW(key, L"LogPixels");
    }
    RegCloseKey(key);
  }
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;

 private:
  static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
  DWORD old_ = 96;
  bool had_ = false;
};

std::wstring DesktopCommand(const std::wstring& name, int width, int height, const std::wstring& program) {
  return L"explorer.exe /desktop=" + name + L"," + std::to_wstring(width) + L"x" + std::to_wstring(height) + L" " +
         program;
}

// Wine keeps one record of the screen for the whole environment, and a virtual desktop leaves
// its size there when it ends: the programs started later would see that screen instead of the
// display. A last virtual desktop of the display's own size puts the record back.
class ScreenKept {
 public:
  ScreenKept() : width_(GetSystemMetrics(SM_CXSCREEN)), height_(GetSystemMetrics(SM_CYSCREEN)) {}
  ~ScreenKept() {
    testing_support::RunAndWait(DesktopCommand(L"VelmoraFitRestore", width_, height_, L"cmd.exe /c exit"), 60000);
  }
  ScreenKept(const ScreenKept&) = delete;
  ScreenKept& operator=(const ScreenKept&) = delete;

 private:
  int width_;
  int height_;
};

wchar_t OwnPath[MAX_PATH];

TEST(PagesOnScreens, SixCharactersOnSmallAndHighDpiScreens) {
  GetModuleFileNameW(nullptr, OwnPath, MAX_PATH);
  testing_support::ScratchFolder scratch;
  const ScreenKept display;
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height << " at " << screen.dpi);
    const std::wstring report = scratch / (std::wstring(screen.name) + L".xml");
    // Wine gives a program started as "explorer /desktop=NAME,WxH program" a virtual desktop
    // of that size as its only monitor, and the DPI of LogPixels read when it starts: the
    // pages see the screen as a player's computer would show it. The report of the run inside
    // tells how it went; the desktop's explorer says nothing of it.
    SystemDpi dpi(screen.dpi);
    const std::string variable = std::string(screen.name, screen.name + wcslen(screen.name));
    SetEnvironmentVariableA(kScreenVariable, variable.c_str());
    const long code = testing_support::RunAndWait(
        DesktopCommand(screen.name, screen.width, screen.height,
                       L"\"" + std::wstring(OwnPath) + L"\" --gtest_filter=PagesOnThisScreen.* --gtest_output=xml:" +
                           report),
        180000);
    SetEnvironmentVariableA(kScreenVariable, nullptr);
    EXPECT_NE(code, -1) << "the screen did not start or end";
    const std::string xml = testing_support::ReadBytes(report);
    ASSERT_FALSE(xml.empty()) << "no report from inside the screen";
    EXPECT_NE(xml.find("tests=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("failures=\"0\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<skipped"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("errors=\"1\""), std::string::npos) << xml;
  }
}

}  // namespace
