// The start flow's messages word for word: a person reads them, and the end-to-end tests only
// recognise them by their size.

#include <gtest/gtest.h>

#include "launcher/settings_page.h"
#include "launcher/start_texts.h"

using namespace launcher;  // the launcher's code under test

namespace {

// One message as the player must see it: the StartMessage built by the code under test, next to
// the heading, body, button labels in order, and warning flag it must carry.
struct Expected {
  StartMessage message;
  std::wstring heading;
  std::wstring body;
  std::vector<std::wstring> buttons;
  bool warning;
};

// Each case compares all four parts of a built message. The two SteamDidNotStartMessage cases show
// that its first argument changes the body: with 1 the body names nobody, and with 3 it names Cy.
TEST(StartTexts, MessagesReadAsWritten) {
  const std::vector<Expected> cases = {
      {SteamMissingMessage(), L"Steam is not installed",
       L"Velmora Chronicles plays through Steam, and Steam is not on this computer yet.\n\nInstall Steam from its "
       L"website, sign in with your usual account, install Velmora Chronicles, and then press Play here again.",
       {L"Open the Steam website", L"Close"}, true},
      {GameMissingMessage(), L"Velmora Chronicles is not installed yet",
       L"Steam will open on Velmora Chronicles. Click \"Install\" there and wait until it has finished.\n\nThen press "
       L"Play here again.",
       {L"Open Steam", L"Cancel"}, false},
      {PlatformMissingMessage(), L"Something is missing",
       L"The part of Velmora Dodududi that lets a second Steam run is not working.\n\nPlease run the Velmora Dodududi "
       L"setup again (the file VelmoraDodududi-Setup.exe). It repairs this, and your settings stay.",
       {L"OK"}, true},
      {BoxNotReadyMessage(L"Bo"), L"Something went wrong",
       L"The Steam for Bo could not be made ready.\n\nPlease restart the computer and try again. If it keeps "
       L"happening, run the Velmora Dodududi setup again.",
       {L"OK"}, true},
      {FirstSignInMessage(L"Bo"), L"First time for Bo",
       L"A Steam sign-in window will open for Bo.\n\nSign in with the Steam account of Bo - not your usual one. Leave "
       L"\"Remember me\" ticked.\n\nIf Steam asks for a code, it has sent it to the email address of that Steam "
       L"account (or to the Steam app on your phone). Type the code in.\n\nYou only have to do this once.",
       {L"Continue", L"Not now"}, false},
      {SteamDidNotStartMessage(1, L"Ann"), L"Steam did not start",
       L"Steam could not be started. Please restart the computer and try again.", {L"OK"}, true},
      {SteamDidNotStartMessage(3, L"Cy"), L"Steam did not start",
       L"The Steam for Cy could not be started. Please restart the computer and try again.", {L"OK"}, true},
  };
  // A failing comparison is reported under its case's heading, so a wrong body or button list
  // points straight at the message it belongs to.
  for (const Expected& c : cases) {
    // The wide heading is narrowed one code unit at a time into a std::string for the trace; this
    // keeps the text readable only because every heading here is plain ASCII.
    SCOPED_TRACE(std::string(c.heading.begin(), c.heading.end()));
    EXPECT_EQ(c.message.heading, c.heading);
    EXPECT_EQ(c.message.body, c.body);
    EXPECT_EQ(c.message.buttons, c.buttons);
    EXPECT_EQ(c.message.warning, c.warning);
  }
  // The status lines are plain strings rather than messages, so each is compared whole; each puts
  // the character's name in its place in the sentence.
  EXPECT_EQ(AlreadyPlayingStatus(L"Bo"), L"Bo is already playing: here is its window.");
  EXPECT_EQ(StartingStatus(L"Bo"), L"Starting Bo... Steam is opening the game.");
  EXPECT_EQ(BoxSettingUpStatus(L"Bo"), L"Starting Bo... setting up its Steam.");
  EXPECT_EQ(BoxReadyingStatus(L"Bo"),
            L"Starting Bo... making its Steam ready. This takes up to a minute, the first time only.");
  // The flag only adds the sentence about signed-out accounts; without it, just "Saved." remains.
  EXPECT_EQ(NamesSavedStatus(false), L"Saved.");
  EXPECT_EQ(NamesSavedStatus(true), L"Saved. Steam has forgotten the account(s) you signed out.");
}

}  // namespace
