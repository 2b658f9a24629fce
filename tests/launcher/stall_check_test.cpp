#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include <shlobj.h>

#include "launcher/stall_check.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/steam.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/launcher/steam_log_lines.h"
#include "tests/support/scratch.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using testing_support::ScratchFolder;
using testing_support::WriteBytes;

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new launcher_testing::StandInWorld);

struct Case {
  const char* what;
  const char* consoleState;         // what the console line says after "LaunchApp "
  std::vector<int> serviceOffsets;  // service-log stamps, seconds after the console line
  int consoleAge;                   // how long ago the console line was written, seconds
  bool waiting;
  bool stalled;
};

const Case kCases[] = {
    {"1-second lines, last 30 s old", "changed task to RunningInstallScript", {-1, 0, 1, 2, 3, 4, 5}, 35, true, false},
    {"one 5-second pause", "changed task to RunningInstallScript", {-1, 1, 2, 7, 8}, 38, true, true},
    {"pause, quiet 10 s", "waiting for user response to ShowEula", {-1, 1, 6}, 16, true, false},
    {"pause, quiet 12 s", "waiting for user response to ShowEula", {-1, 1, 6}, 18, true, true},
    {"service lines all earlier", "waiting for user response to ShowEula", {-30, -29, -20}, 60, true, false},
    {"empty service log", "waiting for user response to ShowEula", {}, 60, true, false},
    {"another state", "changed task to Completed", {-1, 1, 7}, 60, false, false},
};

// Lays the case's two logs out in `consoleLog` and `serviceLog`.
void WriteLogs(const Case& c, const std::wstring& consoleLog, const std::wstring& serviceLog) {
  const long long now = UtcSecondsNow();
  const long long consoleTime = now - c.consoleAge;
  ASSERT_TRUE(WriteBytes(consoleLog,
                         ConsoleLine(consoleTime - 100, "600, ActionID 2] : LaunchApp waiting for user response to ShowEula") +
                             ConsoleLine(consoleTime, std::string("604118, ActionID 3] : LaunchApp ") + c.consoleState)));
  std::string service;
  for (int offset : c.serviceOffsets) service += ServiceLine(consoleTime + offset, "IPC client connected");
  ASSERT_TRUE(WriteBytes(serviceLog, service));
}

TEST(CheckSteamLogsForStall, RealLogFiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    WriteLogs(c, dir / L"console_log.txt", dir / L"service_log.txt");
    const StallCheck result = CheckSteamLogsForStall(dir / L"console_log.txt", dir / L"service_log.txt");
    EXPECT_EQ(result.waiting, c.waiting);
    EXPECT_EQ(result.stalled, c.stalled);
  }
}

// The same cases with the logs where a box keeps its copy of Steam's folder.
TEST(CheckBoxSteamStall, LogsInsideTheBox) {
  const std::wstring box = BoxName(2);
  const std::wstring root = BoxRootFolder(box);
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  const std::wstring console = MapIntoBox(root, SteamFolder() + L"\\logs\\console_log.txt", profile);
  const std::wstring service = MapIntoBox(root, SteamFolder() + L"\\logs\\service_log.txt", profile);
  ASSERT_FALSE(console.empty());
  ASSERT_TRUE(CreateFolders(ParentFolder(console)));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteLogs(c, console, service);
    const StallCheck result = CheckBoxSteamStall(2);
    EXPECT_EQ(result.waiting, c.waiting);
    EXPECT_EQ(result.stalled, c.stalled);
  }
  // The computer's own logs are not the box's.
  CreateFolders(SteamFolder() + L"\\logs");
  WriteLogs(kCases[1], SteamFolder() + L"\\logs\\console_log.txt", SteamFolder() + L"\\logs\\service_log.txt");
  const StallCheck none = CheckBoxSteamStall(3);
  EXPECT_FALSE(none.waiting);
  DeleteBoxContents(box);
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
  UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(writer.Get(), INVALID_HANDLE_VALUE);
  const std::wstring tail = ReadFileTail(path);
  writer.Reset();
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
