// Pages as a screen reader sees them: the tree read through AccessibleObjectFromWindow and the
// IAccessible calls, for a sample page, a message page, the launcher with 2 and 6 characters
// and the names page; buttons pressed through their default action; the focus events that
// keyboard moves raise; and the object of a page that has gone.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "launcher/launcher_page.h"
#include "launcher/settings_page.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "tests/support/accessible_reader.h"
#include "tests/support/scratch.h"
#include "tests/ui/window_fixture.h"
#include "ui/accessible_tree.h"
#include "ui/com.h"
#include "ui/gdi.h"
#include "ui/message_page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using testing_support::Child;
using testing_support::ChildRead;
using testing_support::ClientObject;
using testing_support::ReadChild;
using testing_support::ReadChildren;
using testing_support::ReadText;
using testing_support::UniqueBstr;
using testing_support::UniqueVariant;
using ui::UniqueCom;
using ui_testing::Pump;
using ui_testing::SamplePage;

// Converts a client-area rectangle to screen coordinates; passing a count of 2 maps both corners,
// because a RECT is laid out as two POINTs.
RECT OnScreen(HWND window, RECT rect) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// True when the text has anything besides spaces, tabs or line breaks; blank texts are left out of
// the expected tree.
bool HasWords(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") != std::wstring::npos; }

// The tree shows exactly the page's buttons, then its texts (each by its words alone), then
// `fields` edit fields.
void ExpectTreeShowsPage(IAccessible* object, const ui::Page& page, size_t fields = 0) {
  // Children come back as one sequence and `at` walks through it, so the three loops below must
  // follow the tree's order: buttons, then worded texts, then fields.
  const std::vector<ChildRead> children = ReadChildren(object);
  size_t at = 0;
  for (const ui::Button& button : page.buttons) {
    SCOPED_TRACE(testing::Message() << "button " << button.id);
    ASSERT_LT(at, children.size());
    const ChildRead& read = children[at++];
    // Buttons and texts are expected as simple elements with S_FALSE, the answer get_accChild
    // gives for those, while the fields below are objects of their own with S_OK.
    EXPECT_EQ(read.child, S_FALSE);
    EXPECT_EQ(read.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(read.name, ui::SpokenText(button.label));
    EXPECT_EQ(read.description, button.sublabel);
    EXPECT_EQ(read.defaultAction, L"Press");
    // A disabled button must read as unavailable and not focusable; an enabled one as the reverse.
    EXPECT_EQ((read.state & STATE_SYSTEM_UNAVAILABLE) != 0, !button.enabled);
    EXPECT_EQ((read.state & STATE_SYSTEM_FOCUSABLE) != 0, button.enabled);
    EXPECT_TRUE(SameRect(read.screen, OnScreen(page.hwnd, button.rect)));
  }
  for (const ui::TextItem& text : page.texts) {
    if (!HasWords(text.text)) continue;
    SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text.text));
    ASSERT_LT(at, children.size());
    const ChildRead& read = children[at++];
    EXPECT_EQ(read.child, S_FALSE);
    EXPECT_EQ(read.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(read.name, ui::SpokenText(text.text));
    // A text carries exactly the read-only state and no other flag, such as focusable.
    EXPECT_EQ(read.state, STATE_SYSTEM_READONLY);
    EXPECT_TRUE(SameRect(read.screen, OnScreen(page.hwnd, text.rect)));
  }
  // Fields are checked only for their presence, role and focusability; their names are compared in
  // the names-page test.
  for (size_t f = 0; f < fields; ++f) {
    SCOPED_TRACE(testing::Message() << "field " << f);
    ASSERT_LT(at, children.size());
    EXPECT_EQ(children[at].child, S_OK);
    EXPECT_TRUE(children[at].isObject);
    EXPECT_EQ(children[at].role, ROLE_SYSTEM_TEXT);
    EXPECT_NE(children[at].state & STATE_SYSTEM_FOCUSABLE, 0);
    ++at;
  }
  // Fails when the tree has more children than the page's buttons, worded texts and requested
  // fields.
  EXPECT_EQ(at, children.size());
}

// Shows the window, brings it forward and focuses it, then pumps so the focus messages are handled
// before any state is read.
void ShowAndFocus(HWND window) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
  Pump();
}

class AccessibilityTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // COM must be initialised on this thread before any accessible object is created or called
    // here.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as both window programs do
    ui_testing::RegisterPageClassOnce();
  }
  // Every test starts from a fresh sample page built by the sample layout.
  void SetUp() override {
    page.layout = ui_testing::SampleLayout;
    ASSERT_TRUE(page.Create(L"Sample page title", ui_testing::kSampleWidth, 400, nullptr, false, nullptr));
  }
  void TearDown() override {
    // Some tests destroy the page themselves, so the handle is checked before it is destroyed.
    if (IsWindow(page.hwnd)) DestroyWindow(page.hwnd);
  }
  SamplePage page;
};

TEST_F(AccessibilityTest, TreeShowsThePageItsButtonsAndTexts) {
  ShowAndFocus(page.hwnd);
  UniqueCom<IAccessible> client = ClientObject(page.hwnd);
  ASSERT_TRUE(client);
  ExpectTreeShowsPage(client.Get(), page);

  const ChildRead self = ReadChild(client.Get(), CHILDID_SELF);
  EXPECT_EQ(self.role, ROLE_SYSTEM_CLIENT);
  EXPECT_EQ(self.name, L"Sample page title");
  // Both bits are masked so that other state flags do not matter: after ShowAndFocus, the page
  // must be both focusable and focused.
  EXPECT_EQ(self.state & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  RECT clientRect = {};
  GetClientRect(page.hwnd, &clientRect);
  EXPECT_TRUE(SameRect(self.screen, OnScreen(page.hwnd, clientRect)));

  // The focused button: focused and the default one, as Enter presses it.
  ASSERT_EQ(page.focus, 0);
  // Child ids are button indexes plus one, so focus 0 is child 1, and its state must be exactly
  // these three flags.
  EXPECT_EQ(ReadChild(client.Get(), 1).state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT);
  UniqueVariant focused;
  EXPECT_EQ(client.Get()->get_accFocus(focused.Put()), S_OK);
  EXPECT_EQ(focused.Get().vt, VT_I4);
  // With a simple child focused, get_accFocus answers with that child's id as a VT_I4.
  EXPECT_EQ(focused.Get().lVal, 1);

  // The parent is the system's object of the window itself (Wine answers few of its calls).
  UniqueCom<IDispatch> parent;
  // Only the fact that the parent yields an IAccessible is checked, not what it answers.
  ASSERT_EQ(client.Get()->get_accParent(parent.Put()), S_OK);
  UniqueCom<IAccessible> window;
  EXPECT_EQ(parent.Get()->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(window.Put())), S_OK);

  // Unknown children are refused.
  UniqueBstr name;
  LONG count = 0;
  client.Get()->get_accChildCount(&count);
  // Valid ids run from 1 to the child count, so both count + 1 and -3 fall outside.
  EXPECT_EQ(client.Get()->get_accName(Child(count + 1), name.Put()), E_INVALIDARG);
  EXPECT_EQ(client.Get()->get_accName(Child(-3), name.Put()), E_INVALIDARG);
}

TEST_F(AccessibilityTest, HitTestAndNavigationFindTheChildren) {
  UniqueCom<IAccessible> client = ClientObject(page.hwnd);
  ASSERT_TRUE(client);
  // The point cases rely on the last button's rectangle: its centre must hit it, a point 2 pixels
  // left of it lies on the page between items, and 5000 pixels left is off the page.
  const RECT twoLine = OnScreen(page.hwnd, page.buttons.back().rect);
  const RECT firstText = OnScreen(page.hwnd, page.texts.front().rect);
  // Buttons are children 1 to N in order and texts follow them, so the first text is child N + 1.
  const long lastButton = static_cast<long>(page.buttons.size());
  struct Case {
    const char* what;
    POINT point;
    VARTYPE vt;
    long child;
  } cases[] = {
      {"a button", ui_testing::Centre(twoLine), VT_I4, lastButton},
      {"a text", {firstText.left + 2, firstText.top + 2}, VT_I4, lastButton + 1},
      {"the page between", {twoLine.left - 2, twoLine.top + 2}, VT_I4, CHILDID_SELF},
      {"outside the page", {twoLine.left - 5000, twoLine.top}, VT_EMPTY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UniqueVariant hit;
    // A point off the page must give S_FALSE and an empty variant, as IAccessible specifies for
    // hits outside the object.
    EXPECT_EQ(client.Get()->accHitTest(c.point.x, c.point.y, hit.Put()), c.vt == VT_EMPTY ? S_FALSE : S_OK);
    EXPECT_EQ(hit.Get().vt, c.vt);
    if (c.vt == VT_I4) {
      EXPECT_EQ(hit.Get().lVal, c.child);
    }
  }

  LONG count = 0;
  client.Get()->get_accChildCount(&count);
  // From the first child to the last one by one, and back.
  UniqueVariant at;
  // The first child of the page itself must be child 1.
  ASSERT_EQ(client.Get()->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), at.Put()), S_OK);
  long id = at.Get().lVal, steps = 0;
  EXPECT_EQ(id, 1);
  // Steps with NAVDIR_NEXT until a call stops succeeding, and each step must add exactly one. With
  // 5 children, the loop takes 4 steps and ends on 5.
  for (;;) {
    UniqueVariant next;
    if (client.Get()->accNavigate(NAVDIR_NEXT, Child(id), next.Put()) != S_OK) break;
    EXPECT_EQ(next.Get().lVal, id + 1);
    id = next.Get().lVal;
    ++steps;
  }
  EXPECT_EQ(id, count);
  EXPECT_EQ(steps, count - 1);
  UniqueVariant back;
  // Stepping back from the last child must give the one before it.
  EXPECT_EQ(client.Get()->accNavigate(NAVDIR_PREVIOUS, Child(count), back.Put()), S_OK);
  EXPECT_EQ(back.Get().lVal, count - 1);
}

TEST_F(AccessibilityTest, DefaultActionPressesLaterAsAClickDoes) {
  UniqueCom<IAccessible> client = ClientObject(page.hwnd);
  ASSERT_TRUE(client);
  // Ids 1, 6 and 12 name sample buttons by their position plus one; the assertion below checks
  // that id 6 is the disabled one.
  const long green = 1, disabledGreen = 6, focusedBlue = 12, firstText = static_cast<long>(page.buttons.size()) + 1;
  ASSERT_EQ(page.buttons[disabledGreen - 1].enabled, false);

  // The press is posted: it happens in the page's own loop, after the call has returned.
  ASSERT_EQ(client.Get()->accDoDefaultAction(Child(focusedBlue)), S_OK);
  // This is checked before pumping: an activation here would mean the press had run inside the COM
  // call itself.
  EXPECT_TRUE(page.activated.empty());
  Pump();
  EXPECT_EQ(page.activated, std::vector<int>{21});
  EXPECT_EQ(page.focus, focusedBlue - 1);  // the focus went to it, as with a click

  // A disabled button refuses at once with E_FAIL. Items without an action, such as a text or the
  // page itself, answer DISP_E_MEMBERNOTFOUND. The pump below shows that none of these posted
  // anything.
  EXPECT_EQ(client.Get()->accDoDefaultAction(Child(disabledGreen)), E_FAIL);
  EXPECT_EQ(client.Get()->accDoDefaultAction(Child(firstText)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(client.Get()->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
  Pump();
  EXPECT_EQ(page.activated, std::vector<int>{21});

  // A press that arrives after the button or its page was disabled does nothing, as a click
  // would not.
  ASSERT_EQ(client.Get()->accDoDefaultAction(Child(green)), S_OK);
  // The first late press is accepted while the window is enabled. The window is then disabled
  // across the pump that delivers it, so the press must be dropped when it arrives, not when it is
  // called.
  EnableWindow(page.hwnd, FALSE);
  Pump();
  EnableWindow(page.hwnd, TRUE);
  ASSERT_EQ(client.Get()->accDoDefaultAction(Child(green)), S_OK);
  // Second late press: the window is enabled again, and only the button is disabled after the
  // press was accepted.
  page.buttons[green - 1].enabled = false;
  Pump();
  // Still only the first activation: both late presses were dropped.
  EXPECT_EQ(page.activated, std::vector<int>{21});
}

// Focus events seen by a reader's hook on this process.
std::vector<std::pair<HWND, long>> focusEvents;
void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  // Keeps only focus events on the client object, as (window, child id) pairs. With
  // WINEVENT_OUTOFCONTEXT, they are delivered through the hooking thread's messages, so they
  // arrive during Pump.
  if (event == EVENT_OBJECT_FOCUS && object == OBJID_CLIENT) focusEvents.emplace_back(window, child);
}

// Lets Owner unhook the hook when the test leaves, even through an early return from a failed
// ASSERT.
struct WinEventHookTraits {
  using Value = HWINEVENTHOOK;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { UnhookWinEvent(v); }
};

TEST_F(AccessibilityTest, KeyboardFocusMovesRaiseFocusEvents) {
  ShowAndFocus(page.hwnd);
  focusEvents.clear();
  // Hooks only focus events raised by this process; thread id 0 covers all of its threads.
  Owner<WinEventHookTraits> hook(SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent,
                                                 GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT));
  ASSERT_TRUE(hook);
  const int last = static_cast<int>(page.buttons.size()) - 1;
  struct Case {
    WPARAM key;
    int focus;  // button index after the key
  } cases[] = {{VK_TAB, 1}, {VK_RIGHT, 2}, {VK_DOWN, 3}, {VK_LEFT, 2}, {VK_UP, 1}, {VK_UP, 0}, {VK_UP, last}};
  // Tab, Right and Down move one button forward; Left and Up move one back; Up from button 0 wraps
  // to the last button.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    focusEvents.clear();
    // Sent straight to the page window, so the key reaches the page's handler without depending on
    // the real keyboard focus.
    SendMessageW(page.hwnd, WM_KEYDOWN, c.key, 0);
    Pump();
    EXPECT_EQ(page.focus, c.focus);
    ASSERT_FALSE(focusEvents.empty());
    // The last event must name the page window and the newly focused button by its index plus one.
    EXPECT_EQ(focusEvents.back(), std::make_pair(page.hwnd, static_cast<long>(c.focus + 1)));
  }

  // Coming back to the window announces the focused button inside it.
  focusEvents.clear();
  // A temporary popup takes the focus, so that giving it back to the page is a real focus change
  // that must raise an event.
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetFocus(other);
  Pump();
  SetFocus(page.hwnd);
  Pump();
  DestroyWindow(other);
  ASSERT_FALSE(focusEvents.empty());
  // The last case left the focus on the last button, so coming back must announce child last + 1.
  EXPECT_EQ(focusEvents.back(), std::make_pair(page.hwnd, static_cast<long>(last + 1)));
}

// Change events seen by a reader's hook on this process.
std::vector<std::pair<DWORD, long>> changeEvents;
void CALLBACK OnChangeEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
  const bool change = event == EVENT_OBJECT_REORDER || event == EVENT_OBJECT_NAMECHANGE ||
                      event == EVENT_OBJECT_DESCRIPTIONCHANGE || event == EVENT_OBJECT_STATECHANGE;
  // Records only client-object events of the four listed kinds, as (event, child id) pairs.
  if (object == OBJID_CLIENT && change) changeEvents.emplace_back(event, child);
}

TEST_F(AccessibilityTest, RelayoutTellsReadersWhatChanged) {
  std::wstring caption = L"Character 2";
  bool enabled = true;
  // The layout captures `caption` and `enabled` by reference, so each Relayout sees the values
  // that the loop has just set.
  page.layout = [&](SamplePage& p, int) {
    ui_testing::AddButtonRow(p, {true, enabled});
    p.buttons[0].label = caption;
    p.texts.push_back({L"Status line", 15, false, 0, {20, 80, 300, 110}, 0});
    return 0;
  };
  // The new layout is applied once before the hook exists, so its first build raises nothing that
  // the cases would count.
  page.Relayout();
  UniqueCom<IAccessible> client = ClientObject(page.hwnd);
  ASSERT_TRUE(client);
  // The range from EVENT_OBJECT_REORDER to EVENT_OBJECT_DESCRIPTIONCHANGE takes in the state and
  // name change events too; OnChangeEvent narrows it further.
  Owner<WinEventHookTraits> hook(SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                                                 OnChangeEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT));
  ASSERT_TRUE(hook);
  struct Case {
    const wchar_t* caption;
    bool enabled;
    std::vector<std::pair<DWORD, long>> events;
  } cases[] = {
      {L"Character 2", true, {}},
      {L"Starting", true, {{EVENT_OBJECT_NAMECHANGE, 1}}},
      {L"Starting", false, {{EVENT_OBJECT_STATECHANGE, 2}}},
  };
  // The first case repeats the current layout and must raise nothing. The second changes only the
  // label, which gives one name change on child 1. The third disables only the second button,
  // which gives one state change on child 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.caption)));
    caption = c.caption;
    enabled = c.enabled;
    changeEvents.clear();
    page.Relayout();
    Pump();
    EXPECT_EQ(changeEvents, c.events);
    UniqueVariant state;
    EXPECT_EQ(client.Get()->get_accState(Child(2), state.Put()), S_OK);
    // Whatever the events were, the tree must reflect the latest layout.
    EXPECT_EQ(state.Get().lVal & STATE_SYSTEM_UNAVAILABLE, c.enabled ? 0 : STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(ReadChild(client.Get(), 1).name, c.caption);
  }
}

TEST_F(AccessibilityTest, ObjectOfAPageThatHasGoneIsDisconnected) {
  UniqueCom<IAccessible> client = ClientObject(page.hwnd);
  ASSERT_TRUE(client);
  // The object is still held while its window is destroyed, and every call made on it afterwards
  // must fail.
  DestroyWindow(page.hwnd);
  LONG count = 0;
  UniqueBstr text;
  UniqueVariant variant;
  UniqueCom<IDispatch> dispatch;
  UINT typeInfos = 0;
  LONG x = 0, y = 0, w = 0, h = 0, topic = 0;
  // All the calls run before any check, setters and actions included; the trace index is a call's
  // position in this list.
  const HRESULT results[] = {
      client.Get()->get_accChildCount(&count),
      client.Get()->get_accName(Child(1), text.Put()),
      client.Get()->get_accRole(Child(CHILDID_SELF), variant.Put()),
      client.Get()->get_accState(Child(1), variant.Put()),
      client.Get()->get_accParent(dispatch.Put()),
      client.Get()->get_accChild(Child(1), dispatch.Put()),
      client.Get()->get_accDescription(Child(1), text.Put()),
      client.Get()->get_accValue(Child(1), text.Put()),
      client.Get()->get_accHelp(Child(1), text.Put()),
      client.Get()->get_accHelpTopic(text.Put(), Child(1), &topic),
      client.Get()->get_accKeyboardShortcut(Child(1), text.Put()),
      client.Get()->get_accDefaultAction(Child(1), text.Put()),
      client.Get()->get_accFocus(variant.Put()),
      client.Get()->get_accSelection(variant.Put()),
      client.Get()->accSelect(SELFLAG_TAKEFOCUS, Child(1)),
      client.Get()->accLocation(&x, &y, &w, &h, Child(1)),
      client.Get()->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), variant.Put()),
      client.Get()->accHitTest(0, 0, variant.Put()),
      client.Get()->accDoDefaultAction(Child(1)),
      client.Get()->put_accName(Child(1), nullptr),
      client.Get()->put_accValue(Child(1), nullptr),
      client.Get()->GetTypeInfoCount(&typeInfos),
  };
  for (size_t i = 0; i < std::size(results); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i], RPC_E_DISCONNECTED);
  }
  Pump();
  // The press made on the object of the gone page must not have been posted either.
  EXPECT_TRUE(page.activated.empty());
}

TEST_F(AccessibilityTest, MessagePageIsADialogPressedThroughTheReader) {
  ShowAndFocus(page.hwnd);
  UniqueCom<IAccessible> owner = ClientObject(page.hwnd);
  ASSERT_TRUE(owner);
  long ownerState = 0, ownerButtonState = 0;
  HRESULT ownerPress = S_OK;
  std::vector<ChildRead> seen;
  ChildRead self;
  // The callback runs while the message page is up, inside its own loop. Its readings are copied
  // out and checked after the message has closed.
  const int result = ui_testing::ShowMessageAndAct(
      page.hwnd, L"Start character 2?", L"Its Steam signs in once.", {L"Start", L"Not now", L"Help"}, true,
      [&](ui::MessagePage& message) {
        UniqueCom<IAccessible> client = ClientObject(message.hwnd);
        ASSERT_TRUE(client);
        ExpectTreeShowsPage(client.Get(), message);
        seen = ReadChildren(client.Get());
        self = ReadChild(client.Get(), CHILDID_SELF);
        ownerState = ReadChild(owner.Get(), CHILDID_SELF).state;
        // The page under the message takes no press, as it takes no click.
        ownerButtonState = ReadChild(owner.Get(), 1).state;
        // The owner is disabled under its message, so pressing the owner's first button must fail.
        ownerPress = owner.Get()->accDoDefaultAction(Child(1));
        // Child 2 is "Not now", the second button, and the result of 1 checked below matches its
        // position counted from zero.
        EXPECT_EQ(client.Get()->accDoDefaultAction(Child(2)), S_OK);
      });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(self.role, ROLE_SYSTEM_DIALOG);
  EXPECT_EQ(self.name, L"Velmora Dodududi");
  std::vector<std::wstring> names;
  for (const ChildRead& read : seen) names.push_back(read.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Start", L"Not now", L"Help", L"Start character 2?",
                                              L"Its Steam signs in once."}));
  EXPECT_NE(ownerState & STATE_SYSTEM_UNAVAILABLE, 0);  // the owner is disabled under its message
  EXPECT_EQ(ownerButtonState, STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(ownerPress, E_FAIL);
  Pump();
  EXPECT_TRUE(page.activated.empty());
  // Once the message has closed, the owner is enabled again.
  EXPECT_EQ(ReadChild(owner.Get(), CHILDID_SELF).state & STATE_SYSTEM_UNAVAILABLE, 0);
}

class LauncherAccessibilityTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ui_testing::RegisterPageClassOnce();
  }
};

// Names are filled for slots 1 to 6 whatever the count; slot 0 is not used.
void MakeLauncher(Launcher& launcher, int count) {
  launcher.settings.characterCount = count;
  const wchar_t* names[] = {L"", L"Ann", L"Bo", L"Cy", L"Di", L"Ed", L"Flo"};
  for (int n = 1; n <= 6; ++n) launcher.settings.names[n] = names[n];
  // Relayout after Create builds the buttons for the set character count.
  ASSERT_TRUE(launcher.Create(kLauncherTitle, 600, 700, nullptr, false, nullptr));
  launcher.Relayout();
}

TEST_F(LauncherAccessibilityTest, LauncherWithTwoAndSixCharacters) {
  for (const int count : {2, 6}) {
    SCOPED_TRACE(count);
    Launcher launcher;
    MakeLauncher(launcher, count);
    UniqueCom<IAccessible> client = ClientObject(launcher.hwnd);
    ASSERT_TRUE(client);
    ExpectTreeShowsPage(client.Get(), launcher);
    EXPECT_EQ(ReadChild(client.Get(), CHILDID_SELF).name, kLauncherTitle);
    EXPECT_EQ(ReadChild(client.Get(), CHILDID_SELF).role, ROLE_SYSTEM_CLIENT);
    // One button per character, in order, then the others.
    int characters = 0;
    // Counts the buttons whose id lies in 101 to 106; the total must equal the character count.
    for (const ui::Button& button : launcher.buttons) characters += button.id > 100 && button.id <= 106;
    EXPECT_EQ(characters, count);
    DestroyWindow(launcher.hwnd);
  }
}

struct TooltipSearch {
  HWND owner;
  HWND found;
};
// Callback for EnumThreadWindows: it skips windows until it finds one of the tooltip class that is
// owned by `search->owner`, then returns FALSE to stop the enumeration.
BOOL CALLBACK FindOwnedTooltip(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<TooltipSearch*>(lParam);
  wchar_t className[64] = {};
  // 64 characters are enough for the class name compared here; a longer name is cut short and
  // simply does not match.
  GetClassNameW(window, className, 64);
  if (GetWindow(window, GW_OWNER) != search->owner || std::wstring(className) != TOOLTIPS_CLASSW) return TRUE;
  search->found = window;
  return FALSE;
}

// A name too long for its button is drawn shortened with an ellipsis, "is playing" and "Play"
// kept; the reader and the tooltip over the button have it whole.
TEST_F(LauncherAccessibilityTest, LongNamesAreWholeForReadersAndInTheTooltip) {
  const std::wstring longName = L"Bartholomew Featherstone";  // 24 letters, as long as a name may be
  struct Case {
    const char* what;
    bool playing;
    std::wstring name;
    std::wstring label;
    std::wstring spoken;
  } cases[] = {
      {"playing", true, longName + L" is playing", longName + L" is playing", longName + L" is playing"},
      {"idle", false, L"Play " + longName, L"\u25B6  Play " + longName, L"Play " + longName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Launcher launcher;
    launcher.settings.characterCount = 2;
    launcher.settings.names[1] = L"Ann";
    launcher.settings.names[2] = longName;
    // A process id set before Create makes character 2's label take its playing form.
    if (c.playing) launcher.characters[2].gameProcessId = 1234;
    ASSERT_TRUE(launcher.Create(kLauncherTitle, 600, 700, nullptr, false, nullptr));
    // Index 1 is character 2's button, as the check on its id confirms.
    const ui::Button& button = launcher.buttons[1];
    ASSERT_EQ(button.id, kCharacterButtonBase + 2);
    EXPECT_EQ(button.label, c.label);

    // Drawn shortened, the words around the name whole.
    ui::WindowDc dc(launcher.hwnd);
    const std::wstring drawn = ui::LabelAsDrawn(dc.Get(), button, launcher.dpi);
    EXPECT_NE(drawn, button.label) << "the name does not fit a 600-wide launcher at 22 points";
    EXPECT_NE(drawn.find(L"\u2026"), std::wstring::npos);
    if (c.playing) {
      // The last 11 characters must be " is playing", so the ellipsis fell inside the name.
      EXPECT_EQ(drawn.substr(drawn.size() - 11), L" is playing");
    } else {
      // The first 8 characters must be the triangle, two spaces and "Play ".
      EXPECT_EQ(drawn.substr(0, 8), L"\u25B6  Play ");
    }

    UniqueCom<IAccessible> client = ClientObject(launcher.hwnd);
    ASSERT_TRUE(client);
    EXPECT_EQ(ReadChild(client.Get(), 2).name, c.spoken);

    // The tooltip over the button: the common controls' tooltip owned by the launcher's window.
    TooltipSearch search = {launcher.hwnd, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedTooltip, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.found, nullptr) << "no tooltip";
    EXPECT_EQ(SendMessageW(search.found, TTM_GETTOOLCOUNT, 0, 0), 1) << "one for the shortened label only";
    wchar_t text[128] = {};
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // TTM_ENUMTOOLSW copies the tool's text into this buffer of 128 characters, which holds the
    // labels used here.
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(search.found, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(std::wstring(text), c.label);
    // Only the top and bottom are compared, which ties the tool's area to the button's row.
    EXPECT_EQ(tool.rect.top, button.rect.top);
    EXPECT_EQ(tool.rect.bottom, button.rect.bottom);
    DestroyWindow(launcher.hwnd);
  }
}

// The names a reader says are the words alone: the triangles, the plus and the ballot boxes
// drawn on the buttons would be read out by their symbol names first.
TEST_F(LauncherAccessibilityTest, ButtonsAreNamedByTheirWordsAlone) {
  struct Case {
    int count;
    int id;
    const wchar_t* shown;
    const wchar_t* name;
  } cases[] = {
      {2, kCharacterButtonBase + 1, L"\u25B6  Play Ann", L"Play Ann"},
      {2, kCharacterButtonBase + 2, L"\u25B6  Play Bo", L"Play Bo"},
      {2, kAddCharacterButton, L"+  Add another character", L"Add another character"},
      {2, kPlayAllButton, L"\u25B6\u25B6  Play both", L"Play both"},
      {4, kPlayAllButton, L"\u25B6\u25B6  Play all 4", L"Play all 4"},
      {2, kNamesButton, L"Names and characters", L"Names and characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " characters, button " << c.id);
    Launcher launcher;
    MakeLauncher(launcher, c.count);
    UniqueCom<IAccessible> client = ClientObject(launcher.hwnd);
    ASSERT_TRUE(client);
    long child = 0;
    for (size_t i = 0; i < launcher.buttons.size(); ++i) {
      // Index i is child i + 1, so 0 can stay as the mark for "not found", because no child uses
      // that id.
      if (launcher.buttons[i].id == c.id) child = static_cast<long>(i) + 1;
    }
    ASSERT_NE(child, 0);
    // The drawn label keeps its symbols; only the name given to readers drops them.
    EXPECT_EQ(launcher.buttons[static_cast<size_t>(child - 1)].label, c.shown);  // drawn as before
    EXPECT_EQ(ReadChild(client.Get(), child).name, c.name);
    DestroyWindow(launcher.hwnd);
  }

  // The names page's option, ticked and not.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    SettingsPage names;
    names.settings.closeSteamAfterStart = on;
    ASSERT_TRUE(names.Create(kNamesPageTitle, 600, 640, nullptr, false, nullptr));
    UniqueCom<IAccessible> client = ClientObject(names.hwnd);
    ASSERT_TRUE(client);
    long option = 0;
    for (size_t i = 0; i < names.buttons.size(); ++i) {
      if (names.buttons[i].id == kOptionButton) option = static_cast<long>(i) + 1;
    }
    ASSERT_NE(option, 0);
    // The tick state is read out as ON or OFF after the option's words.
    EXPECT_EQ(ReadChild(client.Get(), option).name,
              on ? L"Close the extra Steam after the game starts: ON" : L"Close the extra Steam after the game starts: OFF");
    DestroyWindow(names.hwnd);
  }
}

// Acts on the message page that a press brought up, through the reader only.
std::wstring helpHeading;
HRESULT helpPress = E_FAIL;
// Timer procedure that runs inside the message page's loop. It waits until that page exists, then
// kills itself so that it acts once. It then reads child 2 and presses child 1 through the reader
// alone.
void CALLBACK PressOkOfMessage(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND message = FindWindowW(ui::kPageClassName, L"Velmora Dodududi");
  if (!message) return;
  KillTimer(nullptr, timer);
  UniqueCom<IAccessible> client = ClientObject(message);
  if (!client) return;
  LONG count = 0;
  client.Get()->get_accChildCount(&count);
  helpHeading = ReadChild(client.Get(), 2).name;  // after its one button
  helpPress = client.Get()->accDoDefaultAction(Child(1));
}

TEST_F(LauncherAccessibilityTest, HelpButtonPressedThroughTheReaderShowsItsMessage) {
  Launcher launcher;
  MakeLauncher(launcher, 2);
  ShowAndFocus(launcher.hwnd);
  UniqueCom<IAccessible> client = ClientObject(launcher.hwnd);
  ASSERT_TRUE(client);
  long help = 0;
  for (size_t i = 0; i < launcher.buttons.size(); ++i) {
    if (launcher.buttons[i].id == kHelpButton) help = static_cast<long>(i) + 1;
  }
  ASSERT_NE(help, 0);

  helpHeading.clear();
  helpPress = E_FAIL;
  // The call returns at once; the help message comes up afterwards, from the launcher's loop.
  ASSERT_EQ(client.Get()->accDoDefaultAction(Child(help)), S_OK);
  EXPECT_EQ(FindWindowW(ui::kPageClassName, L"Velmora Dodududi"), nullptr);
  // A thread timer with no window is delivered by whichever loop is running on this thread,
  // including the message page's own loop. This is how the reader acts while the launcher waits on
  // its message.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, PressOkOfMessage);
  Pump();  // runs the press, and inside it the message's loop until the reader pressed "OK"
  // Killed again in case the message never came up and the callback never ran.
  KillTimer(nullptr, timer);
  EXPECT_EQ(helpPress, S_OK);
  EXPECT_EQ(helpHeading, L"How it works");
  EXPECT_EQ(FindWindowW(ui::kPageClassName, L"Velmora Dodududi"), nullptr);
  // The Help button keeps the focus after its message has closed.
  EXPECT_EQ(launcher.focus, static_cast<int>(help) - 1);
  DestroyWindow(launcher.hwnd);
}

TEST_F(LauncherAccessibilityTest, NamesPageKeepsItsEditFields) {
  for (const int count : {2, 5}) {
    SCOPED_TRACE(count);
    SettingsPage names;
    names.settings.characterCount = count;
    // Names are set for all six slots, though only `count` fields are shown.
    for (int k = 1; k <= 6; ++k) names.settings.names[k] = L"Name" + std::to_wstring(k);
    ASSERT_TRUE(names.Create(kNamesPageTitle, 600, 640, nullptr, false, nullptr));
    ShowAndFocus(names.hwnd);
    UniqueCom<IAccessible> client = ClientObject(names.hwnd);
    ASSERT_TRUE(client);
    // Only the fields of the characters shown; the hidden ones are not there for a reader.
    ExpectTreeShowsPage(client.Get(), names, static_cast<size_t>(count));
    EXPECT_EQ(ReadChild(client.Get(), CHILDID_SELF).name, kNamesPageTitle);

    // The first field follows the buttons and texts; it answers with the name typed in it.
    LONG children = 0;
    client.Get()->get_accChildCount(&children);
    // Fields are the last `count` children, so the first field is child children - count + 1. With
    // 9 children and 2 fields, that is child 8.
    EXPECT_EQ(ReadText(&IAccessible::get_accValue, client.Get(), children - count + 1), L"Name1");

    // Each field is named after the label painted above it, whether asked by its child id or
    // through the object it is handed out as.
    const std::vector<ChildRead> read = ReadChildren(client.Get());
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(k);
      const long child = children - count + k;
      const std::wstring label = k == 1 ? L"Character 1 - your usual Steam account"
                                        : L"Character " + std::to_wstring(k) + L" - Steam account " + std::to_wstring(k);
      // `read` counts from zero, so child ids are shifted down by one.
      EXPECT_EQ(read[static_cast<size_t>(child - 1)].name, label);
      UniqueCom<IDispatch> object;
      ASSERT_EQ(client.Get()->get_accChild(Child(child), object.Put()), S_OK);
      UniqueCom<IAccessible> field;
      ASSERT_EQ(object.Get()->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(field.Put())), S_OK);
      const ChildRead self = ReadChild(field.Get(), CHILDID_SELF);
      EXPECT_EQ(self.name, label);
      EXPECT_EQ(self.role, ROLE_SYSTEM_TEXT);  // the rest is the system's own edit object
      EXPECT_EQ(ReadText(&IAccessible::get_accValue, field.Get(), CHILDID_SELF), L"Name" + std::to_wstring(k));
      HWND window = nullptr;
      // The field's object must map back to character k's own edit window.
      EXPECT_EQ(WindowFromAccessibleObject(field.Get(), &window), S_OK);
      EXPECT_EQ(window, names.nameEdits[k]);
    }

    // A reader in a field is told which field it is.
    SetFocus(names.nameEdits[2]);
    UniqueVariant focused;
    ASSERT_EQ(client.Get()->get_accFocus(focused.Put()), S_OK);
    ASSERT_EQ(focused.Get().vt, VT_DISPATCH);
    UniqueCom<IAccessible> field;
    ASSERT_EQ(focused.Get().pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(field.Put())), S_OK);
    EXPECT_EQ(ReadText(&IAccessible::get_accName, field.Get(), CHILDID_SELF), L"Character 2 - Steam account 2");
    DestroyWindow(names.hwnd);
  }
}

// A page's window in another process, found once it is up.
HWND WaitForWindow(const wchar_t* title, DWORD processId, DWORD timeoutMs = 30000) {
  // GetTickCount64 does not wrap, so comparing against this deadline holds however long the
  // machine has been up.
  const ULONGLONG until = GetTickCount64() + timeoutMs;
  for (;;) {
    // Walks every top-level window of the page class that has this title, since another process
    // may have one too; only a visible window of the given process counts.
    for (HWND window = FindWindowW(ui::kPageClassName, title); window;
         window = FindWindowExW(nullptr, window, ui::kPageClassName, title)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId && IsWindowVisible(window)) return window;
    }
    if (GetTickCount64() > until) return nullptr;
    // Pumps while waiting, so that this thread's own windows keep answering.
    Pump();
    Sleep(50);
  }
}

// The built launcher, read and pressed from this process as a screen reader does: the object
// crosses the process boundary, and the press runs in the launcher's own loop.
TEST_F(LauncherAccessibilityTest, RealLauncherFromAnotherProcess) {
  std::wstring commandLine =
      L"\"" + JoinPath(ParentFolder(testing_support::TestProgramFolder()), L"bin\\VelmoraDodududi.exe") + L"\"";
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  struct EndOnExit {  // whatever happens below, the launcher does not outlive the test
    HANDLE process;
    ~EndOnExit() {
      // Terminates the launcher only if it is still running when the test leaves, a failed ASSERT
      // included.
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
    }
  } end{process.Get()};

  HWND window = WaitForWindow(kLauncherTitle, info.dwProcessId);
  ASSERT_NE(window, nullptr);
  UniqueCom<IAccessible> client = ClientObject(window);
  ASSERT_TRUE(client);
  const ChildRead self = ReadChild(client.Get(), CHILDID_SELF);
  EXPECT_EQ(self.name, kLauncherTitle);
  EXPECT_EQ(self.role, ROLE_SYSTEM_CLIENT);
  const std::vector<ChildRead> children = ReadChildren(client.Get());
  long help = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    // The Help button is found by its role and name, as a reader would find it, without the
    // launcher's ids.
    if (children[i].role == ROLE_SYSTEM_PUSHBUTTON && children[i].name == L"Help") help = static_cast<long>(i) + 1;
  }
  ASSERT_NE(help, 0);
  // Only the role and availability of child 1 are checked here, not its name.
  EXPECT_EQ(children[0].role, ROLE_SYSTEM_PUSHBUTTON);  // character 1's button comes first
  EXPECT_EQ(children[0].state & STATE_SYSTEM_UNAVAILABLE, 0);

  ASSERT_EQ(client.Get()->accDoDefaultAction(Child(help)), S_OK);
  HWND message = WaitForWindow(L"Velmora Dodududi", info.dwProcessId);
  ASSERT_NE(message, nullptr);
  UniqueCom<IAccessible> dialog = ClientObject(message);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(ReadChild(dialog.Get(), CHILDID_SELF).role, ROLE_SYSTEM_DIALOG);
  const ChildRead ok = ReadChild(dialog.Get(), 1);
  EXPECT_EQ(ok.name, L"OK");
  EXPECT_EQ(ReadChild(dialog.Get(), 2).name, L"How it works");
  // The launcher reads as unavailable while its message is up.
  EXPECT_NE(ReadChild(client.Get(), CHILDID_SELF).state & STATE_SYSTEM_UNAVAILABLE, 0);
  ASSERT_EQ(dialog.Get()->accDoDefaultAction(Child(1)), S_OK);

  // The message goes; its object, still held here, answers that it has gone.
  const ULONGLONG until = GetTickCount64() + 10000;
  while (IsWindow(message) && GetTickCount64() < until) Sleep(50);
  // The loop above waits up to 10 seconds for the message window to go; IsWindow answers for
  // windows of other processes too.
  EXPECT_FALSE(IsWindow(message));
  LONG count = 0;
  const HRESULT gone = dialog.Get()->get_accChildCount(&count);
  // Either of the two disconnection codes is accepted from the object that crossed the process
  // boundary.
  EXPECT_TRUE(gone == RPC_E_DISCONNECTED || gone == CO_E_OBJNOTCONNECTED) << std::hex << gone;

  // A normal close: the launcher must exit by itself within 20 seconds and with code 0, so
  // EndOnExit finds nothing left to end.
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.Get(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
