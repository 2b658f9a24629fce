// When "Play all", one character after another, lets the next character start.

#include <gtest/gtest.h>

#include "launcher/paced_start.h"

using namespace launcher;  // the launcher's code under test

namespace {

constexpr uint64_t kStart = 1000000;
constexpr uint64_t kGap = kPacedStartGapMs;
constexpr uint64_t kCap = kPacedStartCapMs;

TEST(NextStartVerdict, WaitsForTheWindowButNotTooShortlyOrTooLong) {
  struct Case {
    uint64_t startedAt;
    uint64_t now;
    bool windowUp;
    bool failed;
    PaceVerdict verdict;
    const char* why;
  } cases[] = {
      {kStart, kStart + 1000, false, false, PaceVerdict::Wait, "the game is on its way"},
      {kStart, kStart + 1000, true, false, PaceVerdict::Wait, "a window up at once still waits for the gap"},
      {kStart, kStart + kGap - 1, true, false, PaceVerdict::Wait, "one millisecond before the gap"},
      {kStart, kStart + kGap, true, false, PaceVerdict::WindowUp, "the gap has passed and the window is up"},
      {kStart, kStart + kGap - 1, false, true, PaceVerdict::Wait, "a failed start still waits for the gap"},
      {kStart, kStart + kGap, false, true, PaceVerdict::PreviousFailed, "the start failed"},
      {kStart, kStart + kGap, false, false, PaceVerdict::Wait, "no window yet after the gap"},
      {kStart, kStart + kCap - 1, false, false, PaceVerdict::Wait, "just before the cap"},
      {kStart, kStart + kCap, false, false, PaceVerdict::CapReached, "a window that never comes holds up no longer"},
      {kStart, kStart + kCap, true, false, PaceVerdict::WindowUp, "the window counts before the cap"},
      {kStart, kStart + kCap, false, true, PaceVerdict::PreviousFailed, "the failure counts before the cap"},
      // A pass that read its clock before the start stored its time sees no time at all, not
      // an unsigned difference wrapped to an enormous one.
      {kStart, kStart - 1, true, true, PaceVerdict::Wait, "a clock read before the start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(NextStartVerdict(PreviousStart{c.startedAt, c.windowUp, c.failed}, c.now), c.verdict);
  }
}

TEST(NextStartVerdict, TheGapIsShorterThanTheCap) {
  EXPECT_LT(kGap, kCap);
  EXPECT_EQ(kGap, 10000u);
  EXPECT_EQ(kCap, 180000u);
}

TEST(PacedWaitStatus, NamesTheNextAndThePreviousCharacter) {
  EXPECT_EQ(PacedWaitStatus(L"Character 3", L"Character 2"), L"Character 3 starts when Character 2's game is up.");
  EXPECT_EQ(PacedWaitStatus(L"Zoë", L"Ann"), L"Zoë starts when Ann's game is up.");
}

}  // namespace
