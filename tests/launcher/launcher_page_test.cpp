// The launcher page: its layout for 2 to 6 characters, the captions by state, the buttons'
// actions, and screenshots of it.

#include <gtest/gtest.h>

#include "launcher/launcher_page.h"
#include "launcher/play_request.h"
#include "launcher/roster_texts.h"
#include "shared/text.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/ui/window_fixture.h"
#include "ui/dpi.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using launcher_testing::MessageDuring;
using launcher_testing::TestLauncher;

// Registers the page's window class once for the whole suite, before any TestLauncher makes a
// window.
class LauncherPageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ui_testing::RegisterPageClassOnce(); }
};

// Finds a button by id, or returns nullptr when the layout has none with that id; the pointer is
// good only until the page's buttons change.
const ui::Button* FindButton(const Launcher& page, int id) {
  for (const ui::Button& b : page.buttons) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

// Each case gives the character count, whether the intro line shows, the character button height,
// the gap after each button, the play-all height and its label. The intro shows only for up to
// four characters.
TEST_F(LauncherPageTest, LayoutForTwoToSixCharacters) {
  struct Case {
    int k;
    bool intro;
    int buttonHeight, gap, playAllHeight;
    const wchar_t* playAll;
  } cases[] = {
      {2, true, 96, 16, 84, L"\u25B6\u25B6  Play both"},   {3, true, 96, 16, 84, L"\u25B6\u25B6  Play all 3"},
      {4, true, 80, 10, 64, L"\u25B6\u25B6  Play all 4"},  {5, false, 68, 10, 64, L"\u25B6\u25B6  Play all 5"},
      {6, false, 68, 10, 64, L"\u25B6\u25B6  Play all 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    TestLauncher launcher(c.k);
    Launcher& page = launcher.page;
    // Every expected size is in unscaled units passed through ui::Scale at the page's dpi, so the
    // test holds at any display scale.
    const int S = page.dpi;
    const auto s = [S](int v) { return ui::Scale(v, S); };
    const int width = page.ClientWidth();
    ASSERT_EQ(width, s(600));
    // The banner is a quarter of the width for up to three characters and a fixed 90 units for
    // more.
    EXPECT_EQ(page.banner.bottom, c.k <= 3 ? width / 4 : s(90));
    EXPECT_EQ(page.banner.right, width);
    // Worked, with s taken as identity: x = 28 and w = 600 - 56 = 544.
    const int x = s(28), w = width - 2 * s(28);
    // y follows the layout down the page: each check compares a button's top with the running y,
    // then moves y past it.
    int y = page.banner.bottom + s(16);
    size_t text = 0;
    if (c.intro) {
      ASSERT_GT(page.texts.size(), text);
      EXPECT_EQ(page.texts[text].text, L"Press a button to start a character. Each character uses its own Steam account.");
      EXPECT_EQ(page.texts[text].points, 15);
      EXPECT_EQ(page.texts[text].colour, RGB(94, 85, 74));
      y = page.texts[text].rect.bottom + s(16);
      ++text;
    }
    size_t index = 0;
    for (int n = 1; n <= c.k; ++n, ++index) {
      const ui::Button& b = page.buttons[index];
      // Character buttons take ids 101 to 100 + k in order, all full width and large.
      EXPECT_EQ(b.id, 100 + n);
      EXPECT_TRUE(b.large);
      EXPECT_EQ(b.rect.left, x);
      EXPECT_EQ(b.rect.right, x + w);
      EXPECT_EQ(b.rect.top, y);
      EXPECT_EQ(b.rect.bottom, y + s(c.buttonHeight));
      y += s(c.buttonHeight) + s(c.gap);
    }
    // The add button is missing only at six characters, the most allowed; after it comes its gap
    // plus 6 more units before play-all.
    if (c.k != 6) {
      const ui::Button& add = page.buttons[index++];
      EXPECT_EQ(add.id, 203);
      EXPECT_EQ(add.label, L"+  Add another character");
      EXPECT_EQ(add.style, ui::Plain);
      EXPECT_FALSE(add.large);
      EXPECT_EQ(add.rect.bottom - add.rect.top, s(48));
      EXPECT_EQ(add.rect.top, y);
      y += s(48) + s(c.gap) + s(6);
    } else {
      EXPECT_EQ(FindButton(page, 203), nullptr);
    }
    // Play-all, id 200, is green and enabled here because no character is playing yet; it says
    // "both" for two characters and "all k" above that.
    const ui::Button& all = page.buttons[index++];
    EXPECT_EQ(all.id, 200);
    EXPECT_EQ(all.label, c.playAll);
    EXPECT_EQ(all.sublabel, L"Starts every character that is not playing yet");
    EXPECT_EQ(all.style, ui::Green);
    EXPECT_TRUE(all.enabled);
    EXPECT_EQ(all.rect.top, y);
    EXPECT_EQ(all.rect.bottom, y + s(c.playAllHeight));
    y += s(c.playAllHeight) + s(20);
    // Worked, with s as identity: K = (544 - 14) / 2 = 265, so the names and help buttons each
    // take half the row with 14 units between them.
    const int K = (w - s(14)) / 2;
    const ui::Button& names = page.buttons[index++];
    const ui::Button& help = page.buttons[index++];
    EXPECT_EQ(names.id, 201);
    EXPECT_EQ(names.label, L"Names and characters");
    EXPECT_EQ(names.rect.left, x);
    EXPECT_EQ(names.rect.right, x + K);
    EXPECT_EQ(help.id, 202);
    EXPECT_EQ(help.label, L"Help");
    EXPECT_EQ(help.rect.left, x + w - K);
    EXPECT_EQ(help.rect.right, x + w);
    EXPECT_EQ(help.rect.top, y);
    EXPECT_EQ(help.rect.bottom, y + s(52));
    // Reaching the end of the buttons here proves the page has no other button.
    EXPECT_EQ(index, page.buttons.size());
    // Only the optional intro and the closing line are texts, because no status text is set.
    ASSERT_EQ(page.texts.size(), text + 1);
    EXPECT_EQ(page.texts.back().text, L"You can close this window: the games keep running.");
    EXPECT_EQ(page.texts.back().rect.top, y + s(52) + s(18));
    RECT client{};
    GetClientRect(page.hwnd, &client);
    // The client area ends 20 units below the closing line, so the window's height follows the
    // number of characters.
    EXPECT_EQ(client.bottom, page.texts.back().rect.bottom + s(20));
  }
}

TEST_F(LauncherPageTest, CaptionsFollowEachCharactersState) {
  TestLauncher launcher(3);
  Launcher& page = launcher.page;
  // A nonzero startDeadline makes a button say Starting; 1 is enough.
  page.characters[2].startDeadline = 1;
  page.characters[3].startDeadline = 1;
  // signInShown changes only the sub-label of a starting character.
  page.characters[3].signInShown = true;
  page.Relayout();
  struct Expected {
    const wchar_t* label;
    const wchar_t* sublabel;
    int style;
  } expected[] = {
      {L"\u25B6  Play Ann", L"Your usual Steam account", ui::Green},
      {L"Starting Bo...", L"This can take a minute", ui::Grey},
      {L"Starting Cy...", L"Steam wants you to sign in - see its window", ui::Grey},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page.buttons[i].label, expected[i].label);
    EXPECT_EQ(page.buttons[i].sublabel, expected[i].sublabel);
    EXPECT_EQ(page.buttons[i].style, expected[i].style);
  }
  // Starting characters count as not playing: play-all stays green and enabled.
  EXPECT_TRUE(FindButton(page, 200)->enabled);
  // Each state gets the nonzero DWORD n as its first member and 0 after it, which the captions
  // below show as playing.
  for (int n = 1; n <= 3; ++n) page.characters[n] = CharacterState{static_cast<DWORD>(n), 0};
  page.statusText = L"Cy is playing. Its window has its name at the top.";
  page.Relayout();
  EXPECT_EQ(page.buttons[1].label, L"Bo is playing");
  EXPECT_EQ(page.buttons[1].sublabel, L"Click to show its window");
  EXPECT_EQ(page.buttons[1].style, ui::Blue);
  // With every character playing there is nobody left to start, so play-all turns grey and
  // disabled.
  EXPECT_FALSE(FindButton(page, 200)->enabled);
  EXPECT_EQ(FindButton(page, 200)->style, ui::Grey);
  // The status line sits second to last among the texts, just above the closing line, at 14
  // points.
  EXPECT_EQ(page.texts[page.texts.size() - 2].text, L"Cy is playing. Its window has its name at the top.");
  EXPECT_EQ(page.texts[page.texts.size() - 2].points, 14);
  // A character beyond the second gets "Steam account n" as its sub-label.
  EXPECT_EQ(CharacterCaption(CharacterState{}, 5, L"Eve").sublabel, L"Steam account 5");
}

TEST_F(LauncherPageTest, AddAnotherCharacterAsksAndAddsOnlyOnAddIt) {
  // ScopedSettingsFile lets the test save settings, and LoadSettings below reads back what the
  // page saved.
  launcher_testing::ScopedSettingsFile settingsFile;
  TestLauncher launcher(2);
  Launcher& page = launcher.page;
  page.settings.names[3] = L"Character 3";
  // MessageDuring runs the action, records the message it shows and answers with the given number;
  // a count of 2 afterwards shows the answer 1 did not add.
  const auto shown = MessageDuring([&] { page.OnButton(203); }, 1);
  EXPECT_EQ(shown.heading, L"Add Character 3?");
  EXPECT_EQ(shown.body,
            L"Each character needs a Steam account of its own. Character 3 will use Steam account 3: the first time "
            L"you press its button, Steam asks you to sign in to it.\n\nYou can give it its name with \"Names and "
            L"characters\".\n\nEach character also needs memory: three or more at once want a reasonably strong computer.");
  EXPECT_EQ(shown.labels, (std::vector<std::wstring>{L"Add it", L"Cancel"}));
  EXPECT_FALSE(shown.warning);
  EXPECT_EQ(page.settings.characterCount, 2);
  // Answering -1 also leaves the count at 2.
  MessageDuring([&] { page.OnButton(203); }, -1);
  EXPECT_EQ(page.settings.characterCount, 2);
  // Only the answer 0, the "Add it" label, adds the character, saves the settings and relays out
  // the page with button 103.
  MessageDuring([&] { page.OnButton(203); }, 0);
  EXPECT_EQ(page.settings.characterCount, 3);
  EXPECT_EQ(page.statusText, L"Added Character 3. Press its button to sign in with its Steam account.");
  EXPECT_EQ(LoadSettings().characterCount, 3);
  EXPECT_EQ(page.buttons[2].id, 103);
  page.settings.characterCount = 6;
  page.Relayout();
  // At six characters AddCharacter shows no message at all, so the recorded heading is empty.
  EXPECT_EQ(MessageDuring([&] { page.AddCharacter(); }, 0).heading, L"");  // six is the most
}

TEST_F(LauncherPageTest, HelpSpeaksOfEveryCharacterThePlayerHas) {
  struct Case {
    int k;
    std::wstring opening;  // the help begins with it
    bool playBoth, addMore;
    const char* why;
  } cases[] = {
      {2,
       L"\u2022 Ann plays on your usual Steam account.\n\u2022 Bo plays on your second Steam account. The first "
       L"time, Steam asks you to sign in to it. After that it remembers.\n\u2022 \"Play both\" (\"Play all\" with "
       L"more characters) starts them together.",
       true, true, "two characters: the help as it always read"},
      {3,
       L"\u2022 Ann plays on your usual Steam account.\n\u2022 Bo and Cy play on your other Steam accounts, one "
       L"account each. The first time, Steam asks you to sign in to each of them. After that it remembers.\n"
       L"\u2022 \"Play all\" starts them together.",
       false, true, "regression: with three characters it spoke only of character 2 and \"Play both\""},
      {6,
       L"\u2022 Ann plays on your usual Steam account.\n\u2022 Bo, Cy, Dee, Eve and Fay play on your other Steam "
       L"accounts, one account each.",
       false, false, "six characters: all named, and no button to add a seventh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestLauncher launcher(c.k);
    // The help has a single OK label, so the answer 0 closes it.
    const auto shown = MessageDuring([&] { launcher.page.OnButton(202); }, 0);
    EXPECT_EQ(shown.heading, L"How it works");
    EXPECT_EQ(shown.labels, std::vector<std::wstring>{L"OK"});
    // rfind with position 0 matches only at the start, so this checks that the body begins with
    // the opening.
    EXPECT_EQ(shown.body.rfind(c.opening, 0), 0u) << WideToUtf8(shown.body);
    // "Play both" appears only with two characters, and the add-a-character hint is left out at
    // six, where no character can be added.
    EXPECT_EQ(shown.body.find(L"Play both") != std::wstring::npos, c.playBoth);
    EXPECT_EQ(shown.body.find(L"Add another character") != std::wstring::npos, c.addMore);
    // The game-rule line is in the help for every character count.
    EXPECT_NE(shown.body.find(L"Game rule: during game events, at most two accounts may be logged in at the same time."),
              std::wstring::npos);
  }
}

// "--play" handed over by a second start, as the running launcher's window takes it.
TEST_F(LauncherPageTest, UnusablePlaySaysWhatWasWrongOnTheStatusLine) {
  struct Case {
    std::wstring commandLine;
    int characterCount;
    HandOverAnswer answer;
    std::wstring status;  // what the status line says afterwards
    const char* why;
  } cases[] = {
      {L"x --play 7", 3, HandOverAnswer::Refused, L"There is no character 7: you play 3 characters.",
       "regression: an unusable number did nothing visible"},
      {L"x --play 4", 3, HandOverAnswer::Refused, L"There is no character 4: you play 3 characters.",
       "a character not added yet"},
      {L"x --play 0", 2, HandOverAnswer::Refused, L"There is no character 0: you play 2 characters.", "zero"},
      {L"x --play abc", 3, HandOverAnswer::Refused, L"--play needs a character number, like --play 2.", "text"},
      {L"x --play", 3, HandOverAnswer::Refused, L"--play needs a character number, like --play 2.", "none"},
      {L"x --play 2 --play 3", 3, HandOverAnswer::Refused, L"--play starts one character at a time, like --play 2.",
       "two of them"},
      {L"x --play 2", 3, HandOverAnswer::Starting, L"Earlier line.", "a usable one starts, and says so as it starts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestLauncher launcher(c.characterCount);
    Launcher& page = launcher.page;
    page.statusText = L"Earlier line.";
    // HandPlayRequest answers Refused and writes the status line for an unusable request; for a
    // usable one it answers Starting and leaves the earlier line in place.
    EXPECT_EQ(HandPlayRequest(page.hwnd, ParsePlayRequest(c.commandLine)), c.answer);
    EXPECT_EQ(page.statusText, c.status);
    // The start a usable request posted is not this test's business.
    MSG posted;
    // Removes the start message a usable request posts, so the window never handles it here.
    while (PeekMessageW(&posted, page.hwnd, kPlayRequestMessage, kPlayRequestMessage, PM_REMOVE)) {
    }
  }
  // Something else that comes as WM_COPYDATA is no request at all.
  TestLauncher launcher(3);
  const int32_t lone = 2;
  // A WM_COPYDATA with this dwData and a lone int32 as payload is not a play request; the window
  // answers FALSE and leaves the status line empty.
  COPYDATASTRUCT other{0x56445031, sizeof lone, const_cast<int32_t*>(&lone)};
  EXPECT_EQ(SendMessageW(launcher.page.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), FALSE);
  EXPECT_EQ(launcher.page.statusText, L"");
}

TEST_F(LauncherPageTest, EscapeClosesTheLauncher) {
  TestLauncher launcher(2);
  HWND window = launcher.page.hwnd;
  SetTimer(window, 1, 1000, nullptr);
  // Escape destroys the window and posts WM_QUIT with exit code 0, which the next lines find in
  // the thread's queue.
  SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(window));
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  // The window is already destroyed, so its handle is cleared and the page holds no handle to a
  // window that is gone.
  launcher.page.hwnd = nullptr;
}

class LauncherScreenshots : public LauncherPageTest {
 protected:
  // Shows the page in front, moves the pointer off it, paints and captures it, then writes a PNG
  // under the screenshot folder with the given name.
  static void Save(Launcher& page, const std::wstring& name) {
    ShowWindow(page.hwnd, SW_SHOW);
    SetForegroundWindow(page.hwnd);
    // A pointer resting on a button would show it hovered in the picture: it goes off the page.
    RECT window = {};
    GetWindowRect(page.hwnd, &window);
    // The pointer goes 40 pixels right of the window's right edge, at its top, which is outside
    // the window.
    SetCursorPos(window.right + 40, window.top);
    ui_testing::Pump();
    // Setting hover to -1 clears any button the pointer was over before it moved.
    page.hover = -1;
    InvalidateRect(page.hwnd, nullptr, FALSE);
    // UpdateWindow paints at once, so the capture shows the current layout and not a stale frame.
    UpdateWindow(page.hwnd);
    const ui_testing::Pixels shot = ui_testing::Capture(page.hwnd);
    EXPECT_TRUE(ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\" + name, shot)) << "cannot write the picture";
    // The first character button's green shows where the layout put it.
    EXPECT_TRUE(ui_testing::AnyPixelNear(shot, page.buttons[0].rect, RGB(46, 125, 50), 8));
  }
};

// The guide's names stand in for the default ones before each picture.
TEST_F(LauncherScreenshots, TwoFourAndSixCharacters) {
  for (int k : {2, 4, 6}) {
    SCOPED_TRACE(k);
    TestLauncher launcher(k);
    launcher_testing::UseGuideNames(launcher.page);
    Save(launcher.page, L"launcher-" + std::to_wstring(k) + L"-characters.png");
  }
}

// A version ready: one line with "Update now" and "What's new", the notes on a message page.
TEST_F(LauncherPageTest, ReadyVersionShowsItsLineAndNotes) {
  TestLauncher launcher(2);
  Launcher& page = launcher.page;
  // The update line and its buttons exist only once versionReady is set and the page is relaid
  // out.
  EXPECT_EQ(FindButton(page, kUpdateNowButton), nullptr) << "no line while no version is ready";
  page.readyUpdate.version = L"1.2.0";
  page.readyUpdate.notes = L"- Faster starts.";
  page.updateSchedule.versionReady = true;
  page.Relayout();
  ASSERT_NE(FindButton(page, kUpdateNowButton), nullptr);
  ASSERT_NE(FindButton(page, kWhatsNewButton), nullptr);
  EXPECT_EQ(FindButton(page, kUpdateNowButton)->label, L"Update now");
  EXPECT_EQ(FindButton(page, kWhatsNewButton)->label, L"What's new");
  bool lineShown = false;
  // The line is found by scanning every text, since its position depends on the layout.
  for (const ui::TextItem& text : page.texts) lineShown = lineShown || text.text == L"Version 1.2.0 is ready.";
  EXPECT_TRUE(lineShown);

  // The notes page shows readyUpdate.notes unchanged, under a heading with the version.
  const auto shown = MessageDuring([&] { page.OnButton(kWhatsNewButton); }, 0);
  EXPECT_EQ(shown.heading, L"What's new in version 1.2.0");
  EXPECT_EQ(shown.body, L"- Faster starts.");
  EXPECT_TRUE(page.updateSchedule.versionReady) << "reading the notes changes nothing";

  // Nothing held (it went away): the update does not start, the line goes and the page stays.
  page.OnButton(kUpdateNowButton);
  // After the press, versionReady is cleared and the line is gone from the page.
  EXPECT_FALSE(page.updateSchedule.versionReady);
  EXPECT_EQ(FindButton(page, kUpdateNowButton), nullptr);
  EXPECT_EQ(page.statusText, L"The update could not start. The launcher will look again later.");
  EXPECT_TRUE(IsWindow(page.hwnd));
}

// The look starts on its own thread only when due, and its end reaches the page as a message.
TEST_F(LauncherPageTest, LooksForANewVersionOnlyWhenNoCharacterIsStarting) {
  TestLauncher launcher(2);
  Launcher& page = launcher.page;
  int looks = 0;
  // updateSource is called once for each look that starts, so looks counts them.
  page.updateSource = [&looks] {
    ++looks;
    UpdateSource source;
    // The address points at a local port, so the look ends without finding a version.
    source.documentUrl = L"https://localhost:9/nobody-answers.json";
    return source;
  };
  // A start deadline a minute ahead counts as a character starting, which holds the look back.
  page.characters[2].startDeadline = GetTickCount64() + 60000;
  page.LookForUpdateWhenDue(GetTickCount64());
  EXPECT_EQ(looks, 0) << "a look while a character is starting";
  page.characters[2].startDeadline = 0;
  page.settings.checkForUpdates = false;
  page.LookForUpdateWhenDue(GetTickCount64());
  EXPECT_EQ(looks, 0) << "a look with the switch off";
  page.settings.checkForUpdates = true;
  page.LookForUpdateWhenDue(GetTickCount64());
  EXPECT_EQ(looks, 1);
  // underWay is set as soon as the look starts, and it keeps a second call from starting another.
  EXPECT_TRUE(page.updateSchedule.underWay);
  page.LookForUpdateWhenDue(GetTickCount64());
  EXPECT_EQ(looks, 1) << "a second look while one is under way";
  // Waits up to 30 seconds for the look's end message to clear underWay.
  EXPECT_TRUE(launcher_testing::WaitFor([&] { return !page.updateSchedule.underWay; }, 30000));
  EXPECT_FALSE(page.updateSchedule.versionReady);
  page.LookForUpdateWhenDue(GetTickCount64());
  EXPECT_EQ(looks, 1) << "the next look waits a day";
}

// The guide's picture of every state a character's button shows, and the line of a start that
// did not come up.
TEST_F(LauncherScreenshots, IdleStartingWithSignInAndPlaying) {
  TestLauncher launcher(4);
  Launcher& page = launcher.page;
  launcher_testing::UseGuideNames(page);
  // The four buttons show four states: character 1 idle, character 2 starting with the sign-in
  // shown, character 3 playing through a process id, and character 4 after a start that timed out.
  page.characters[2].startDeadline = 1;
  page.characters[2].signInShown = true;
  page.characters[3].gameProcessId = 1234;
  page.characters[4].startTimedOut = true;
  page.statusText = L"Dorin did not start. Look for a Steam window that asks something, or press its button again.";
  page.Relayout();
  Save(page, L"launcher-button-states.png");
}

// The guide's picture of the line that says a new version is ready.
TEST_F(LauncherScreenshots, AVersionReady) {
  // Only version and versionReady are set; the picture shows the line, which needs no notes.
  TestLauncher launcher(2);
  Launcher& page = launcher.page;
  launcher_testing::UseGuideNames(page);
  page.readyUpdate.version = L"1.2.0";
  page.updateSchedule.versionReady = true;
  page.Relayout();
  Save(page, L"launcher-update-ready.png");
}

}  // namespace
