// The setup page as a screen reader sees it: the tree read through AccessibleObjectFromWindow
// for the install and the remove offer, a job at work with its progress bar and a failed job,
// and the page's cancel button pressed through its default action. The job itself is never
// started here: its steps are sent to the page as a job sends them.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "setup/elevation.h"
#include "setup/page_texts.h"
#include "setup/progress_report.h"
#include "setup/setup_page.h"
#include "shared/steam.h"
#include "tests/support/accessible_reader.h"
#include "tests/ui/window_fixture.h"
#include "ui/accessible_tree.h"
#include "ui/com.h"
#include "ui/dpi.h"
#include "ui/palette.h"

using namespace setup;  // the setup program's code under test
using namespace shared;

namespace {

using testing_support::Child;
using testing_support::ChildRead;
using testing_support::ClientObject;
using testing_support::ReadChild;
using testing_support::ReadChildren;
using testing_support::UniqueVariant;
using ui::UniqueCom;
using ui_testing::Pump;

// Dispatches what waits for this thread; true when a quit message was among it.
bool PumpSeeingQuit() {
  bool quit = false;
  MSG message = {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) quit = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return quit;
}

constexpr long kFocusedDefault = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT;

// The reader sees the page's title, then exactly `buttons` as push buttons (the first focused
// and the default one), then `texts` as static text, in that order.
void ExpectReaderSees(HWND window, const wchar_t* title, const std::vector<std::wstring>& buttons,
                      const std::vector<std::wstring>& texts) {
  UniqueCom<IAccessible> client = ClientObject(window);
  ASSERT_TRUE(client);
  const ChildRead self = ReadChild(client.Get(), CHILDID_SELF);
  EXPECT_EQ(self.role, ROLE_SYSTEM_CLIENT);
  EXPECT_EQ(self.name, title);
  const std::vector<ChildRead> children = ReadChildren(client.Get());
  ASSERT_EQ(children.size(), buttons.size() + texts.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "button " << i);
    EXPECT_EQ(children[i].role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(children[i].name, buttons[i]);
    EXPECT_EQ(children[i].defaultAction, L"Press");
    EXPECT_EQ(children[i].state, i == 0 ? kFocusedDefault : STATE_SYSTEM_FOCUSABLE);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const ChildRead& read = children[buttons.size() + i];
    SCOPED_TRACE(testing::Message() << "text " << i);
    EXPECT_EQ(read.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(read.name, texts[i]);
    EXPECT_EQ(read.state, STATE_SYSTEM_READONLY);
  }
  UniqueVariant focused;
  EXPECT_EQ(client.Get()->get_accFocus(focused.Put()), S_OK);
  EXPECT_EQ(focused.Get().vt, VT_I4);
  EXPECT_EQ(focused.Get().lVal, 1);
}

// The page's texts as a reader says them: the words alone, without the drawn check marks.
std::vector<std::wstring> TextsOf(const ui::Page& page) {
  std::vector<std::wstring> texts;
  for (const ui::TextItem& text : page.texts) texts.push_back(ui::SpokenText(text.text));
  return texts;
}

class SetupAccessibilityTest : public testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the setup program does
    ui_testing::RegisterPageClassOnce();
  }
  void SetUp() override {
    ASSERT_TRUE(page.Create(Title(), 600, 420, nullptr, false, nullptr));
    ShowWindow(page.hwnd, SW_SHOW);
    SetForegroundWindow(page.hwnd);
    SetFocus(page.hwnd);
    Pump();
  }
  void TearDown() override {
    if (IsWindow(page.hwnd)) DestroyWindow(page.hwnd);
    PumpSeeingQuit();
  }
  bool Remove() const { return GetParam(); }
  const wchar_t* Title() const { return Remove() ? L"Remove Velmora Dodududi" : L"Velmora Dodududi Setup"; }

  SetupPage page{GetParam()};
};

TEST_P(SetupAccessibilityTest, OfferIsReadWithItsButtonsAndTexts) {
  ASSERT_EQ(page.state, Offer);
  std::vector<std::wstring> buttons;
  std::wstring heading;
  if (Remove()) {
    buttons = {L"Remove", L"Keep it"};
    heading = L"Remove Velmora Dodududi?";
  } else {
    // Without Steam the offer sends the user to get it first.
    buttons = {FindSteamExe().empty() ? L"Get Steam" : L"Install", L"Cancel"};
    heading = L"Play two characters at once";
  }
  const std::vector<std::wstring> texts = TextsOf(page);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), heading);
  if (!Remove()) {
    // The check mark or cross drawn before the words is not read out.
    ASSERT_GT(texts.size(), 2u);
    EXPECT_EQ(texts[2], FindSteamExe().empty() ? L"Steam is not installed yet" : L"Steam is installed");
  }
  ExpectReaderSees(page.hwnd, Title(), buttons, texts);
}

TEST_P(SetupAccessibilityTest, CancelPressedThroughTheReaderClosesThePageAsAClickDoes) {
  UniqueCom<IAccessible> client = ClientObject(page.hwnd);
  ASSERT_TRUE(client);
  const long cancel = 2;
  ASSERT_EQ(page.buttons[cancel - 1].id, kCancelButton);
  ASSERT_EQ(client.Get()->accDoDefaultAction(Child(cancel)), S_OK);
  // The press is posted: the page acts in its own loop, after the call has returned.
  EXPECT_TRUE(IsWindow(page.hwnd));
  EXPECT_TRUE(PumpSeeingQuit());  // the program's loop ends, as after a click on it
  EXPECT_FALSE(IsWindow(page.hwnd));
  EXPECT_EQ(page.state, Offer);  // nothing was started
}

TEST_P(SetupAccessibilityTest, FailedJobIsReadWithTryAgainFocused) {
  page.state = Failed;
  page.result = kElevationDeclined;
  page.focus = -1;  // as when the job's result arrives
  page.Relayout();
  Pump();
  ExpectReaderSees(page.hwnd, Title(), {L"Try again", L"Close"},
                   {L"That did not work", FailureText(Remove(), kElevationDeclined)});
}

// The working state as the page shows it once a job has started.
void StartWorking(SetupPage& page) {
  page.state = Working;
  page.progress = 0;
  page.step = JobStep::Start;
  page.stepStarted = GetTickCount64();
  page.Relayout();
  Pump();
}

TEST_P(SetupAccessibilityTest, WorkingPageShowsAProgressBarThatMovesOnAndIsReadAsOne) {
  StartWorking(page);
  const std::vector<std::wstring> texts = TextsOf(page);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], Remove() ? L"Removing..." : L"Installing...");
  ASSERT_EQ(page.progressBars.size(), 1u);

  // The bar lies in the gap below the working text: the page is as high as without it.
  const ui::ProgressBar& bar = page.progressBars[0];
  EXPECT_EQ(bar.rect.top, page.texts[1].rect.bottom + ui::Scale(14, page.dpi));
  EXPECT_EQ(bar.rect.bottom, page.texts[1].rect.bottom + ui::Scale(30, page.dpi));
  EXPECT_EQ(bar.rect.left, page.texts[1].rect.left);
  EXPECT_EQ(bar.rect.right, page.texts[1].rect.right);
  RECT client = {};
  GetClientRect(page.hwnd, &client);
  EXPECT_EQ(client.bottom, bar.rect.bottom + ui::Scale(32, page.dpi));

  // A step of the job moves the bar to its stretch; an earlier one never moves it back.
  SendMessageW(page.hwnd, kJobStepMessage, static_cast<WPARAM>(JobStep::Files), 0);
  const int atFiles = ProgressSpan(Remove(), false, JobStep::Files).from;
  EXPECT_GE(page.progress, atFiles);
  SendMessageW(page.hwnd, kJobStepMessage, static_cast<WPARAM>(JobStep::Start), 0);
  EXPECT_GE(page.progress, atFiles) << "the bar never goes back";
  // The time of a step moves it on as well, tick by tick.
  const int before = page.progress;
  Sleep(800);
  SendMessageW(page.hwnd, WM_TIMER, kProgressTimer, 0);
  EXPECT_GT(page.progress, before);
  Pump();

  UniqueCom<IAccessible> client0 = ClientObject(page.hwnd);
  ASSERT_TRUE(client0);
  const std::vector<ChildRead> children = ReadChildren(client0.Get());
  ASSERT_EQ(children.size(), 3u) << "the two texts, then the bar";
  EXPECT_EQ(children[2].role, ROLE_SYSTEM_PROGRESSBAR);
  EXPECT_EQ(children[2].name, Remove() ? L"Removing" : L"Installing");
  EXPECT_EQ(testing_support::ReadText(&IAccessible::get_accValue, client0.Get(), 3),
            std::to_wstring(page.progress / 10) + L"%");
  EXPECT_EQ(children[2].state, STATE_SYSTEM_READONLY);

  // The job's end takes the bar away with the working state.
  SendMessageW(page.hwnd, kJobDoneMessage, 0, 0);
  EXPECT_EQ(page.state, Done);
  EXPECT_TRUE(page.progressBars.empty());
  SendMessageW(page.hwnd, kJobStepMessage, static_cast<WPARAM>(JobStep::Finished), 0);
  EXPECT_TRUE(page.progressBars.empty()) << "a late step changes nothing";
}

// Pictures of the working page with the bar part-way, at 96 and 144 DPI.
TEST_P(SetupAccessibilityTest, WorkingPageScreenshotsAt96And144Dpi) {
  StartWorking(page);
  SendMessageW(page.hwnd, kJobStepMessage, static_cast<WPARAM>(JobStep::PlatformProgram), 1);
  page.progress = 0;
  page.stepStarted = GetTickCount64() - 30000;  // half a minute into the platform's program
  SendMessageW(page.hwnd, WM_TIMER, kProgressTimer, 0);
  ASSERT_GT(page.progress, 100);
  ASSERT_LT(page.progress, 900);
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    if (dpi != page.dpi) {
      RECT window = {}, client = {};
      GetWindowRect(page.hwnd, &window);
      GetClientRect(page.hwnd, &client);
      const int frame = (window.right - window.left) - client.right;
      const RECT suggested = {20, 20, 20 + frame + ui::Scale(600, dpi), 20 + 800};
      SendMessageW(page.hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    ASSERT_EQ(page.dpi, dpi);
    ASSERT_EQ(page.progressBars.size(), 1u);
    UpdateWindow(page.hwnd);
    const ui_testing::Pixels shot = ui_testing::Capture(page.hwnd);
    const std::wstring name = std::wstring(L"setup-working-") + (Remove() ? L"remove-" : L"install-") +
                              std::to_wstring(dpi) + L"dpi.png";
    EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\" + name, shot));

    const RECT bar = page.progressBars[0].rect;
    const int middle = (bar.top + bar.bottom) / 2;
    const int fillRight = ui::ProgressFillRight(bar, page.progress);
    EXPECT_EQ(bar.bottom - bar.top, ui::Scale(16, dpi));
    EXPECT_EQ(shot.At((bar.left + fillRight) / 2, middle), RGB(46, 125, 50)) << "done: the green of the main buttons";
    EXPECT_EQ(shot.At((fillRight + bar.right) / 2, middle), RGB(233, 225, 211)) << "to do: the plain buttons' fill";
    EXPECT_EQ(shot.At(bar.left, bar.top), ui::kPageBackground) << "rounded ends";
    EXPECT_EQ(shot.At((bar.left + bar.right) / 2, bar.top - 2), ui::kPageBackground);
  }
}

INSTANTIATE_TEST_SUITE_P(InstallAndRemove, SetupAccessibilityTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Remove" : "Install"; });

}  // namespace
