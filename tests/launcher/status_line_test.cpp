// The rule that keeps the status line in step with the character buttons.

#include <gtest/gtest.h>

#include "launcher/start_texts.h"
#include "launcher/status_line.h"

using namespace launcher;  // the launcher's code under test

namespace {

// Each case gives the status line now shown and the shown characters' names and states. The
// expected replacement is empty where the line should stay, or else the line that takes its place.
TEST(OutdatedStatusReplacement, ALineGoesWhenItsCharacterNoLongerBearsItOut) {
  using enum DisplayState;
  // `why` records the reason for the case and labels a failure in the trace.
  struct Case {
    std::wstring status;
    std::vector<NamedState> characters;
    std::wstring replacement;
    const char* why;
  } cases[] = {
      {PlayingStatus(L"Cyra"), {{L"Ann", Idle}, {L"Cyra", Idle}}, GameEndedStatus(L"Cyra"),
       "regression: the game was closed and the line still said Cyra is playing"},
      {AlreadyPlayingStatus(L"Cyra"), {{L"Ann", Idle}, {L"Cyra", Idle}}, GameEndedStatus(L"Cyra"),
       "the line of a press on a playing character"},
      {SteamClosedStatus(L"Cyra"), {{L"Ann", Playing}, {L"Cyra", Idle}}, GameEndedStatus(L"Cyra"),
       "\"its game plays on\" once it does not"},
      {PlayingStatus(L"Cyra"), {{L"Ann", Idle}, {L"Cyra", Playing}}, L"", "the line holds while the game runs"},
      {StartingStatus(L"Bo"), {{L"Ann", Idle}, {L"Bo", Starting}}, L"", "a start under way"},
      {StartingStatus(L"Bo"), {{L"Ann", Idle}, {L"Bo", Idle}}, DidNotStartStatus(L"Bo"),
       "a start that ended without a game"},
      {AlmostThereStatus(L"Bo"), {{L"Ann", Idle}, {L"Bo", Idle}}, DidNotStartStatus(L"Bo"), "after a restart too"},
      {StartingStatus(L"Bo"), {{L"Ann", Idle}, {L"Bo", Playing}}, L"",
       "the game came: the monitor said so already, nothing to take back"},
      {DidNotStartStatus(L"Bo"), {{L"Ann", Idle}, {L"Bo", Playing}}, PlayingStatus(L"Bo"),
       "a late game after a start that ran out of time"},
      {DidNotStartStatus(L"Bo"), {{L"Ann", Idle}, {L"Bo", Idle}}, L"", "a failure stays said"},
      {PlayingStatus(L"Bo"), {{L"Bo", Idle}, {L"Bo", Playing}}, L"",
       "two characters of one name: the line holds while either plays"},
      {PlayingStatus(L"Bo"), {{L"Bo", Idle}, {L"Bo", Idle}}, GameEndedStatus(L"Bo"), "and goes when neither does"},
      {L"Saved.", {{L"Ann", Idle}, {L"Bo", Idle}}, L"", "lines about no character's run stay"},
      {PlayingStatus(L"Eve"), {{L"Ann", Idle}, {L"Bo", Idle}}, L"", "a name no shown character has"},
      {L"", {{L"Ann", Idle}}, L"", "no line at all"},
  };
  // Traced: PlayingStatus("Cyra") with Cyra Idle gives GameEndedStatus("Cyra"), but with Cyra
  // Playing it gives an empty string, so the line stays. A line naming Eve, whom no shown
  // character bears, is left alone, as is a line about no character's run, such as "Saved.".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(OutdatedStatusReplacement(c.status, c.characters), c.replacement);
  }
}

// The monitor's lines word for word. The replacement cases above build their expected lines with
// these same functions, so only this test pins down the wording.
TEST(StatusLines, TheMonitorsLinesAsTheyRead) {
  EXPECT_EQ(PlayingStatus(L"Bo"), L"Bo is playing. Its window has its name at the top.");
  EXPECT_EQ(AlmostThereStatus(L"Bo"), L"Starting Bo... almost there.");
  EXPECT_EQ(SteamClosedStatus(L"Bo"), L"The extra Steam of Bo was closed to save memory; its game plays on.");
  EXPECT_EQ(DidNotStartStatus(L"Bo"),
            L"Bo did not start. Look for a Steam window that asks something, or press its button again.");
  EXPECT_EQ(GameEndedStatus(L"Bo"), L"The game of Bo has ended.");
}

}  // namespace
