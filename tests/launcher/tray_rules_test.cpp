// The notification-area icon's rules: its menu from the characters' states, its tip, and what
// opens the window hidden there.

#include <gtest/gtest.h>

#include "launcher/tray_rules.h"

using namespace launcher;  // the launcher's code under test

namespace {

// Only the texts are kept, so a failure prints the whole menu as it reads.
std::vector<std::wstring> Texts(const std::vector<TrayMenuItem>& items) {
  std::vector<std::wstring> texts;
  for (const TrayMenuItem& item : items) texts.push_back(item.text);
  return texts;
}

// Each case lists the characters' names and states, the menu texts expected in order, whether
// "Play all" is enabled, and the reason for the case.
TEST(TrayMenuItems, EachCharacterAsItsButtonThenPlayAllOpenAndQuit) {
  using enum DisplayState;
  struct Case {
    std::vector<TrayCharacter> characters;
    std::vector<std::wstring> texts;
    bool playAllEnabled;
    const char* why;
  } cases[] = {
      {{{L"Ann", Idle}, {L"Bo", Idle}},
       {L"Play Ann", L"Play Bo", L"Play all", L"", L"Open Velmora Dodududi", L"Quit"}, true, "nobody plays"},
      {{{L"Ann", Playing}, {L"Bo", Starting}, {L"Cyra", Idle}},
       {L"Show Ann", L"Play Bo", L"Play Cyra", L"Play all", L"", L"Open Velmora Dodududi", L"Quit"}, true,
       "a playing character is shown, a starting one pressed again as its button would"},
      {{{L"Ann", Playing}, {L"Bo", Playing}},
       {L"Show Ann", L"Show Bo", L"Play all", L"", L"Open Velmora Dodududi", L"Quit"}, false,
       "everyone plays: \"Play all\" greyed like the page's button"},
      {{{L"Ann", Playing}, {L"Bo", Starting}},
       {L"Show Ann", L"Play Bo", L"Play all", L"", L"Open Velmora Dodududi", L"Quit"}, true,
       "a start under way leaves \"Play all\" pressable, as on the page"},
      {{{L"A", Idle}, {L"B", Idle}, {L"C", Idle}, {L"D", Idle}, {L"E", Idle}, {L"F", Idle}, {L"G", Idle}},
       {L"Play A", L"Play B", L"Play C", L"Play D", L"Play E", L"Play F", L"Play all", L"", L"Open Velmora Dodududi",
        L"Quit"},
       true, "never more lines than characters can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<TrayMenuItem> items = TrayMenuItems(c.characters);
    EXPECT_EQ(Texts(items), c.texts);
    for (size_t i = 0; i < items.size(); ++i) {
      const TrayMenuItem& item = items[i];
      // Character lines take commands kTrayCharacterBase+1 onwards and are always enabled, even
      // for a Starting character. The seven-character case shows at most six such lines, so the
      // check stops at index 6.
      if (i < c.characters.size() && i < 6) {
        EXPECT_EQ(item.command, kTrayCharacterBase + static_cast<int>(i) + 1);
        EXPECT_TRUE(item.enabled);
      }
      // "Play all" is greyed only in the case where every character plays; one Starting character
      // keeps it enabled.
      if (item.command == kTrayPlayAll) {
        EXPECT_EQ(item.enabled, c.playAllEnabled);
      }
      // The line with empty text is the separator between "Play all" and the window's own
      // commands.
      if (item.text.empty()) {
        EXPECT_EQ(item.command, 0) << "a separator sends nothing";
      }
    }
    // In every case the menu ends with Open and then Quit, whatever the characters.
    EXPECT_EQ(items.back().command, kTrayQuit);
    EXPECT_EQ(items[items.size() - 2].command, kTrayOpen);
  }
}

// Names over 24 code units are cut to 23 and given an ellipsis; e.g. the 26 letters A to z keep
// "Abc...w" and then the ellipsis. In the emoji case, 22 letters, a pair and "yz" make 26 units. A
// cut at 23 would split the pair, so 22 letters remain. Each & is doubled so the menu shows it
// instead of underlining the next letter.
TEST(TrayMenuName, WholeWhereItFitsShortenedSensiblyOtherwise) {
  // A character outside the Basic Multilingual Plane, held as a surrogate pair in a Windows wide
  // string.
  const std::wstring emoji = L"\U0001F409";  // two code units
  struct Case {
    std::wstring name;
    std::wstring shown;
    const char* why;
  } cases[] = {
      {L"Ann", L"Ann", "a short name"},
      {L"Abcdefghijklmnopqrstuvwx", L"Abcdefghijklmnopqrstuvwx", "24 characters, the most a saved name has"},
      {L"Abcdefghijklmnopqrstuvwxyz", L"Abcdefghijklmnopqrstuvw\u2026", "a longer one ends with an ellipsis"},
      {L"Tom & Jerry", L"Tom && Jerry", "a lone & is a menu shortcut mark: it would vanish and underline the J"},
      {L"&&&", L"&&&&&&", "every & kept"},
      {L"Abcdefghijklmnopqrstuv" + emoji + L"yz", L"Abcdefghijklmnopqrstuv\u2026",
       "the cut never splits a character of two code units"},
      {L"", L"", "nothing stays nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TrayMenuName(c.name), c.shown);
  }
}

// The count is worded as "no", singular or plural, and a negative count reads as none.
TEST(TrayTip, SaysHowManyArePlaying) {
  struct Case {
    int playing;
    std::wstring tip;
  } cases[] = {
      {0, L"Velmora Dodududi: no character playing"},
      {1, L"Velmora Dodududi: 1 character playing"},
      {2, L"Velmora Dodududi: 2 characters playing"},
      {6, L"Velmora Dodududi: 6 characters playing"},
      {-1, L"Velmora Dodududi: no character playing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playing);
    EXPECT_EQ(TrayTip(c.playing), c.tip);
    // The tip must fit the shell's tip buffer of 128 wide characters, including its terminating
    // null.
    EXPECT_LT(c.tip.size(), 128u) << "the shell keeps at most 127 characters of a tip";
  }
}

// Only the two events that need the player's eyes open the hidden window: a message waiting for an
// answer and a start that ran out of time. The other five leave it hidden.
TEST(OpensHiddenWindow, WhatWaitsForThePlayerOrTellsOfAFailure) {
  struct Case {
    HiddenEvent event;
    bool opens;
    const char* why;
  } cases[] = {
      {HiddenEvent::MessageShown, true, "a message waits for an answer: never unseen"},
      {HiddenEvent::StartRanOutOfTime, true, "a start that failed is said where the player looks"},
      {HiddenEvent::StartLaunched, false, "a start going as it should"},
      {HiddenEvent::GameCame, false, "the game itself is what the player sees"},
      {HiddenEvent::GameEnded, false, "the player closed it"},
      {HiddenEvent::SteamRestarted, false, "the launcher deals with it"},
      {HiddenEvent::SteamClosed, false, "a saving the player asked for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(OpensHiddenWindow(c.event), c.opens);
  }
}

}  // namespace
