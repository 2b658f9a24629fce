#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "launcher/stall_check.h"
#include "tests/launcher/steam_log_lines.h"
#include "tests/support/scratch.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::WriteBytes;

struct Case {
  const char* what;
  const char* consoleState;         // what the console line says after "LaunchApp "
  std::vector<int> serviceOffsets;  // service-log stamps, seconds after the console line
  int consoleAge;                   // how long ago the console line was written, seconds
  bool waiting;
  bool stalled;
};

TEST(CheckSteamLogsForStall, RealLogFiles) {
  const Case cases[] = {
      {"1-second lines, last 30 s old", "changed task to RunningInstallScript", {-1, 0, 1, 2, 3, 4, 5}, 35, true, false},
      {"one 5-second pause", "changed task to RunningInstallScript", {-1, 1, 2, 7, 8}, 38, true, true},
      {"pause, quiet 10 s", "waiting for user response to ShowEula", {-1, 1, 6}, 16, true, false},
      {"pause, quiet 12 s", "waiting for user response to ShowEula", {-1, 1, 6}, 18, true, true},
      {"service lines all earlier", "waiting for user response to ShowEula", {-30, -29, -20}, 60, true, false},
      {"empty service log", "waiting for user response to ShowEula", {}, 60, true, false},
      {"another state", "changed task to Completed", {-1, 1, 7}, 60, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const long long now = UtcSecondsNow();
    const long long consoleTime = now - c.consoleAge;
    ASSERT_TRUE(WriteBytes(dir / L"console_log.txt",
                           ConsoleLine(consoleTime - 100, "600, ActionID 2] : LaunchApp waiting for user response to ShowEula") +
                               ConsoleLine(consoleTime, std::string("604118, ActionID 3] : LaunchApp ") + c.consoleState)));
    std::string service;
    for (int offset : c.serviceOffsets) service += ServiceLine(consoleTime + offset, "IPC client connected");
    ASSERT_TRUE(WriteBytes(dir / L"service_log.txt", service));
    const StallCheck result = CheckSteamLogsForStall(dir / L"console_log.txt", dir / L"service_log.txt");
    EXPECT_EQ(result.waiting, c.waiting);
    EXPECT_EQ(result.stalled, c.stalled);
  }
}

TEST(CheckSteamLogsForStall, MissingFilesGiveNothing) {
  ScratchFolder dir;
  const StallCheck result = CheckSteamLogsForStall(dir / L"console_log.txt", dir / L"service_log.txt");
  EXPECT_FALSE(result.waiting);
  EXPECT_FALSE(result.stalled);
}

TEST(ReadFileTail, ReadsOnlyTheLast64KiBOfAFileHeldOpenForWriting) {
  ScratchFolder dir;
  const std::wstring path = dir / L"big.txt";
  std::string bytes(200000, 'a');
  bytes.replace(bytes.size() - 65536, 1, "B");
  bytes.replace(bytes.size() - 65537, 1, "C");
  ASSERT_TRUE(WriteBytes(path, bytes));
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const std::wstring tail = ReadFileTail(path);
  CloseHandle(writer);
  ASSERT_EQ(tail.size(), 65536u);
  EXPECT_EQ(tail.front(), L'B');
  EXPECT_EQ(ReadFileTail(dir / L"missing.txt"), L"");
}

}  // namespace

namespace {

// The console log's local time must be turned into UTC before it is compared with the
// service log; this program runs in a zone half an hour off any whole-hour zone so that a
// missing or doubled conversion shows.
TEST(CheckSteamLogsForStall, RunsAwayFromUtc) {
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  EXPECT_EQ(zone.Bias, -330);
}

}  // namespace
