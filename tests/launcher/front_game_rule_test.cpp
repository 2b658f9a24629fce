// Which games the switch for the game in front slows down and which it gives back their speed.

#include <gtest/gtest.h>

#include "launcher/front_game_rule.h"

using namespace launcher;  // the launcher's code under test

namespace {

// The inputs are the switch, whether the game is tied to a character, whether it is in front and
// whether it is already lowered. The table expects Lower only for a tied game behind and not yet
// lowered, and Restore for a lowered game that is now in front, untied or under a switched-off
// switch.
TEST(GamePriorityChange, LowersOnlyTiedGamesBehindAndGivesBackEverythingElse) {
  struct Case {
    bool switchOn, tied, inFront, lowered;
    PriorityChange change;
    const char* why;
  } cases[] = {
      {true, true, false, false, PriorityChange::Lower, "a character's game behind another window"},
      {true, true, false, true, PriorityChange::None, "already lowered: nothing is set again each pass"},
      {true, true, true, true, PriorityChange::Restore, "the lowered game came to the front"},
      {true, true, true, false, PriorityChange::None, "the game in front stays as it is"},
      {true, false, false, false, PriorityChange::None, "a game of no character is never touched"},
      {true, false, false, true, PriorityChange::Restore, "its character was taken away"},
      {false, true, false, true, PriorityChange::Restore, "the switch went off"},
      {false, true, false, false, PriorityChange::None, "switch off: nothing is lowered"},
      {false, false, true, false, PriorityChange::None, "switch off, untied, in front"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // None for an already lowered game behind keeps repeated monitor passes from setting the
    // priority again.
    EXPECT_EQ(GamePriorityChange(c.switchOn, c.tied, c.inFront, c.lowered), c.change);
  }
}

}  // namespace
