// The setup page as a screen reader sees it: the tree read through AccessibleObjectFromWindow
// for the install and the remove offer and for a failed job, and the page's cancel button
// pressed through its default action. The job itself is never started here.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "setup/elevation.h"
#include "setup/page_texts.h"
#include "setup/setup_page.h"
#include "shared/steam.h"
#include "tests/support/accessible_reader.h"
#include "tests/ui/window_fixture.h"
#include "ui/accessible_tree.h"
#include "ui/com.h"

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

INSTANTIATE_TEST_SUITE_P(InstallAndRemove, SetupAccessibilityTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Remove" : "Install"; });

}  // namespace
