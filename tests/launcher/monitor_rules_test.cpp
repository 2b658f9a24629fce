// The monitor's time rules, on chosen tick counts, and when it asks the system again.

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

TEST(ProcessListDue, ReadsTheListOnlyWhenSomethingMayHaveChanged) {
  struct Case {
    const char* why;
    bool listedBefore;
    ULONG lastSize, size;
    int passesSinceList;
    bool tiedGameChanged;
    bool due;
  } cases[] = {
      {"nothing moved", true, 5000, 5000, 0, false, false},
      {"nothing moved for nine passes", true, 5000, 5000, kProcessListEveryPasses - 2, false, false},
      {"the first pass", false, 0, 5000, 0, false, true},
      {"a process or thread came or went", true, 5000, 5100, 0, false, true},
      {"the list shrank", true, 5000, 4900, 0, false, true},
      {"the system gives no size", true, 0, 0, 0, false, true},
      {"a tied game ended", true, 5000, 5000, 0, true, true},
      {"the last reading is old", true, 5000, 5000, kProcessListEveryPasses - 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ProcessListDue(c.listedBefore, c.lastSize, c.size, c.passesSinceList, c.tiedGameChanged), c.due);
  }
}

TEST(KnownBoxOf, NamesOnlyTheVeryProcessSeenBefore) {
  const KnownBoxes known = {{40, 1000, L"VelmoraAccount2"}, {44, 2000, L"VelmoraAccount3"}};
  struct Case {
    const char* why;
    shared::RunningProcess process;
    const wchar_t* box;
  } cases[] = {
      {"seen before", {44, 2000, L"VelmoraChronicles.exe"}, L"VelmoraAccount3"},
      // The system reuses ids: a later process under an earlier game's id is another process.
      {"id reused by a later process", {40, 3000, L"VelmoraChronicles.exe"}, L""},
      {"never seen", {48, 1000, L"VelmoraChronicles.exe"}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(KnownBoxOf(known, c.process), c.box);
  }
}

}  // namespace
