// The problem report's rules without Windows: its file and entry names, the part of a log it
// keeps, and the account names it hides.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/report_rules.h"

using namespace launcher;  // the launcher's code under test

namespace {

TEST(ReportFileName, CarriesTheDateAndTimeSoReportsSortAndNeverReplaceEachOther) {
  struct Case {
    int year, month, day, hour, minute, copy;
    std::wstring name;
    const char* why;
  };
  const Case cases[] = {
      {2026, 12, 14, 1, 31, 1, L"Velmora Dodududi problem report 2026-12-14 0131.zip", "the usual name"},
      {2027, 1, 2, 0, 0, 1, L"Velmora Dodududi problem report 2027-01-02 0000.zip", "single digits get a zero"},
      {2026, 12, 14, 23, 59, 2, L"Velmora Dodududi problem report 2026-12-14 2359 (2).zip", "second of a minute"},
      {2026, 12, 14, 23, 59, 0, L"Velmora Dodududi problem report 2026-12-14 2359.zip", "copy 0 is the first"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportFileName(c.year, c.month, c.day, c.hour, c.minute, c.copy), c.name) << c.why;
  }
}

TEST(FileTail, KeepsTheEndAndDropsTheLineTheCutWentThrough) {
  struct Case {
    uint64_t size, limit, start;
    const char* why;
  };
  const Case starts[] = {
      {0, 100, 0, "an empty file"},
      {99, 100, 0, "smaller than the limit: all of it"},
      {100, 100, 0, "exactly the limit: all of it"},
      {101, 100, 1, "one byte over: the first byte goes"},
      {5000000, kReportLauncherLogBytes, 5000000 - 2097152, "the launcher's log keeps 2 MB"},
      {300000, kReportSteamLogBytes, 300000 - 262144, "a Steam log keeps 256 KB"},
  };
  for (const Case& c : starts) EXPECT_EQ(TailStart(c.size, c.limit), c.start) << c.why;

  struct Cut {
    std::string tail;
    bool fromBeginning;
    std::string kept;
    const char* why;
  };
  const Cut cuts[] = {
      {"first\r\nsecond\r\n", true, "first\r\nsecond\r\n", "the whole file keeps its first line"},
      {"rst\r\nsecond\r\n", false, "second\r\n", "a cut line goes with its line break"},
      {"\xa9t\nsecond\n", false, "second\n", "half a UTF-8 letter goes with its line"},
      {"no line break at all", false, "no line break at all", "one long line is better than nothing"},
      {"last\n", false, "", "the cut line was the only one"},
  };
  for (const Cut& c : cuts) EXPECT_EQ(DropCutFirstLine(c.tail, c.fromBeginning), c.kept) << c.why;
}

TEST(SteamLogEntryName, NamesTheSteamTheLogCameFrom) {
  EXPECT_EQ(SteamLogEntryName(1, "console_log.txt"), "steam-logs/computer/console_log.txt");
  EXPECT_EQ(SteamLogEntryName(2, "service_log.txt"), "steam-logs/VelmoraAccount2/service_log.txt");
  EXPECT_EQ(SteamLogEntryName(9, "console_log.txt"), "steam-logs/VelmoraAccount9/console_log.txt");
}

TEST(HideAccountNames, ReplacesEveryNameConsistentlyAndNothingElse) {
  EXPECT_EQ(DistinctAccountNames({L"ann.smith", L"", L"Bob77", L"ANN.SMITH", L"bob77", L"cy"}),
            (std::vector<std::wstring>{L"ann.smith", L"Bob77", L"cy"}))
      << "each name once, whatever its case, in the order met; empty names dropped";

  const std::vector<std::wstring> accounts = {L"ann", L"bob77", L"ann.smith"};
  struct Case {
    std::wstring text;
    std::wstring hidden;
    const char* why;
  };
  const Case cases[] = {
      {L"", L"", "nothing"},
      {L"no names here", L"no names here", "a text without names stays"},
      {L"Logged in as bob77", L"Logged in as account-2", "a name"},
      {L"BOB77 then Bob77 then bob77", L"account-2 then account-2 then account-2", "any case, the same alias"},
      {L"user ann.smith signed in", L"user account-3 signed in", "the longer name wins where names overlap"},
      {L"ann and ann.smith", L"account-1 and account-3", "the shorter name still counts on its own"},
      {L"\"AccountName\"\t\"ann\"", L"\"AccountName\"\t\"account-1\"", "inside quotes"},
      {L"joanne", L"joaccount-1e", "inside another word too: better one name too many than one too few"},
      {L"bob77bob77", L"account-2account-2", "back to back"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideAccountNames(c.text, accounts), c.hidden) << c.why;
  EXPECT_EQ(HideAccountNames(L"ann", {}), L"ann") << "no known account: nothing to hide";
}

}  // namespace
