// "Make a problem report" on the real options page: the page keeps answering while the report
// is made, then a message says where the file is. Also the options page's picture for the guide.

#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/options_page.h"
#include "launcher/problem_report.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "standins/cloister/install.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/ui/window_fixture.h"
#include "ui/app.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using launcher_testing::MessageDuring;
using launcher_testing::ShownMessage;

int g_ticks = 0;

TEST(ProblemReportButton, MakesTheReportWhileThePageAnswersAndSaysWhereItIs) {
  launcher_testing::ScopedSettingsFile keepSettings;
  // A platform whose settings tool answers slowly, so that making the report takes a while.
  ASSERT_TRUE(standin::InstallStandinPlatform());
  ASSERT_TRUE(standin::StartStandinService());
  ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"ClstIni.exe", L"400"));

  ui::RegisterPageClass(GetModuleHandleW(nullptr));
  OptionsPage page;
  page.actions.makeReport = MakeProblemReportOver;
  page.actions.arrangeWindows = [](HWND) {};  // as the launcher opens it, both actions ready
  ASSERT_TRUE(page.Create(kOptionsPageTitle, kOptionsPageWidth, 700, nullptr, false, nullptr)) << GetLastError();
  ShowWindow(page.hwnd, SW_SHOW);
  UpdateWindow(page.hwnd);
  EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\options-page.png", ui_testing::Capture(page.hwnd)));

  g_ticks = 0;
  const UINT_PTR ticker = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; });
  const ShownMessage shown = MessageDuring([&] { page.OnButton(kReportButton); }, 0);
  KillTimer(nullptr, ticker);

  EXPECT_EQ(shown.heading, L"Problem report made");
  EXPECT_FALSE(shown.warning);
  // Eight slow questions to the platform: the window's thread went on dispatching meanwhile.
  EXPECT_GE(g_ticks, 10) << "the page did not answer while the report was made";
  const std::wstring lead = L"It is on your desktop:\n";
  ASSERT_EQ(shown.body.rfind(lead, 0), 0u) << "the message says where the report is";
  const std::wstring path = shown.body.substr(lead.size(), shown.body.find(L'\n', lead.size()) - lead.size());
  EXPECT_EQ(ParentFolder(path), KnownFolder(FOLDERID_Desktop));
  EXPECT_TRUE(FileExists(path));
  DeleteFileW(path.c_str());

  DestroyWindow(page.hwnd);
  standin::SetStandinControl(L"Hang", L"ClstIni.exe", L"");
  standin::UninstallStandinPlatform();
}

}  // namespace
