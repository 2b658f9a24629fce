// The monitor's time rules, on chosen tick counts.

#include <gtest/gtest.h>

#include "launcher/monitor_rules.h"

using namespace launcher;  // the launcher's code under test

namespace {

TEST(HasElapsed, CountsFromTheStoredTimeAndNeverWraps) {
  struct Case {
    uint64_t since, now, duration;
    bool elapsed;
  } cases[] = {
      {100000, 119999, 20000, false},
      {100000, 120000, 20000, true},
      {100000, 500000, 20000, true},
      {100000, 100000, 0, true},
      {0, 20000, 20000, true},
      // Regression: a pass that read its clock before another pass stored a later time
      // computed now - since as an unsigned difference, which wrapped to an enormous time.
      {100001, 100000, 20000, false},
      {UINT64_MAX, 0, 20000, false},
      {UINT64_MAX, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.since << " " << c.now << " " << c.duration);
    EXPECT_EQ(HasElapsed(c.since, c.now, c.duration), c.elapsed);
  }
}

}  // namespace
