#include <gtest/gtest.h>

#include <algorithm>

#include "shared/paths.h"
#include "shared/process.h"
#include "shared/text.h"
#include "tests/platform/process_support.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using platform_tests::ChildProgram;
using platform_tests::EndProcess;
using platform_tests::IsProcessRunning;
using testing_support::ScratchFolder;

// The child program copied into a folder whose name has spaces, so its path must be quoted.
std::wstring ChildInFolderWithSpaces(const ScratchFolder& scratch, const std::wstring& name = L"child program.exe") {
  const std::wstring folder = scratch / L"folder with spaces";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = JoinPath(folder, name);
  CopyFileW(ChildProgram().c_str(), copy.c_str(), FALSE);
  return copy;
}

TEST(RunProcess, QuotesTheProgramAndPassesArgumentsUnchanged) {
  ScratchFolder scratch;
  const std::wstring program = ChildInFolderWithSpaces(scratch);
  struct Case {
    std::wstring arguments;
    std::string seen;
  } cases[] = {
      {L"echo", "echo"},
      {L"echo  two  spaces", "echo  two  spaces"},
      {L"echo \"quoted value\" a\"b", "echo \"quoted value\" a\"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.arguments));
    std::string output;
    DWORD exitCode = 99;
    EXPECT_TRUE(RunProcess(program, c.arguments, true, 20000, &exitCode, &output, true));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(output, c.seen);
  }
}

TEST(RunProcess, ReportsExitCodesAndKeepsLongOutputInOrder) {
  DWORD exitCode = 0;
  EXPECT_TRUE(RunProcess(ChildProgram(), L"exit 3", true, 20000, &exitCode, nullptr, true));
  EXPECT_EQ(exitCode, 3u);

  std::string output = "kept:";
  EXPECT_TRUE(RunProcess(ChildProgram(), L"write 20000", true, 20000, &exitCode, &output, true));
  ASSERT_EQ(output.size(), 5u + 20000u);
  EXPECT_EQ(output.substr(0, 5), "kept:");  // appended, not replaced
  for (size_t i = 0; i < 20000; ++i) {
    ASSERT_EQ(output[5 + i], static_cast<char>('a' + (i / 1000) % 26)) << "at byte " << i;
  }
}

TEST(RunProcess, MissingProgramIsFalseAndLoggedWithItsError) {
  ScratchFolder scratch;
  const std::wstring missing = scratch / L"no such dir\\missing.exe";
  const size_t logSize = platform_tests::LogSize();
  DWORD exitCode = 77;
  EXPECT_FALSE(RunProcess(missing, L"a b", true, 1000, &exitCode, nullptr, true));
  EXPECT_EQ(exitCode, 77u);  // not written when nothing ran
  const std::vector<std::wstring> lines = platform_tests::LogLinesSince(logSize);
  const std::wstring expected = L"could not start \"" + missing + L"\" a b (error ";
  const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
    return platform_tests::LogMessage(line).rfind(expected, 0) == 0;
  });
  // The working folder (the program's own) is missing too, which the system reports first.
  EXPECT_NE(found, lines.end());

  // A missing file in an existing folder is error 2 exactly.
  const std::wstring missingFile = scratch / L"missing.exe";
  const size_t logSize2 = platform_tests::LogSize();
  EXPECT_FALSE(RunProcess(missingFile, L"", false, 0, nullptr, nullptr, false));
  const std::vector<std::wstring> lines2 = platform_tests::LogLinesSince(logSize2);
  ASSERT_FALSE(lines2.empty());
  EXPECT_EQ(platform_tests::LogMessage(lines2.back()), L"could not start \"" + missingFile + L"\" (error 2)");
}

// The child program under a name no other test uses, so the test can find its own processes.
std::wstring UniqueChild(const ScratchFolder& scratch) {
  const std::wstring copy = scratch / (testing_support::UniqueName(L"child") + L".exe");
  CopyFileW(ChildProgram().c_str(), copy.c_str(), FALSE);
  return copy;
}

TEST(RunProcess, TimeOutIsFalseWith259AndLeavesTheProgramRunning) {
  ScratchFolder scratch;
  struct Case {
    const char* what;
    bool captureOutput;
  } cases[] = {{"without output", false}, {"with output", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string output;
    DWORD exitCode = 0;
    const ULONGLONG start = GetTickCount64();
    const std::wstring program = UniqueChild(scratch);
    EXPECT_FALSE(RunProcess(program, L"sleep 30000", true, 500, &exitCode, c.captureOutput ? &output : nullptr, true));
    const ULONGLONG spent = GetTickCount64() - start;
    EXPECT_EQ(exitCode, 259u);
    EXPECT_LT(spent, 5000u);
    const std::vector<DWORD> ids = ListProcessIds(program.substr(program.find_last_of(L'\\') + 1));
    bool sawRunning = false;
    for (DWORD id : ids) {
      if (IsProcessRunning(id)) sawRunning = true;
      EndProcess(id);
    }
    EXPECT_TRUE(sawRunning);
  }
}

// Regression: the output was read until every writer closed it, so a child of the program that
// kept the output open held the caller far past its time limit.
TEST(RunProcess, OutputHeldOpenByAChildDoesNotHoldTheCallerPastTheLimit) {
  std::string output;
  DWORD exitCode = 55;
  const ULONGLONG start = GetTickCount64();
  const bool ended = RunProcess(ChildProgram(), L"spawn 30000", true, 1500, &exitCode, &output, true);
  const ULONGLONG spent = GetTickCount64() - start;
  const DWORD grandchild = static_cast<DWORD>(std::stoul(output.empty() ? "0" : output));
  EndProcess(grandchild);
  EXPECT_TRUE(ended);  // the program itself ended in time
  EXPECT_EQ(exitCode, 0u);
  EXPECT_NE(grandchild, 0u);
  EXPECT_GE(spent, 1400u);  // the output is read while it may still come
  EXPECT_LT(spent, 4000u);
}

TEST(RunProcess, WithoutWaitReturnsOnceStarted) {
  ScratchFolder scratch;
  const std::wstring program = UniqueChild(scratch);
  DWORD exitCode = 42;
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(RunProcess(program, L"sleep 30000", false, 0, &exitCode, nullptr, true));
  EXPECT_LT(GetTickCount64() - start, 2000u);
  EXPECT_EQ(exitCode, 42u);  // written only when waiting
  const std::vector<DWORD> ids = ListProcessIds(program.substr(program.find_last_of(L'\\') + 1));
  EXPECT_EQ(ids.size(), 1u);
  for (DWORD id : ids) EndProcess(id);
}

TEST(ListProcessIds, IgnoresCaseAndFindsOnlyThatName) {
  ScratchFolder scratch;
  const std::wstring name = testing_support::UniqueName(L"probe") + L".exe";
  const std::wstring program = scratch / name;
  ASSERT_TRUE(CopyFileW(ChildProgram().c_str(), program.c_str(), FALSE));
  const DWORD first = platform_tests::StartProgram(program, L"sleep 30000");
  const DWORD second = platform_tests::StartProgram(program, L"sleep 30000");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);

  std::wstring upper = name;
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
  std::vector<DWORD> ids = ListProcessIds(upper);
  std::sort(ids.begin(), ids.end());
  std::vector<DWORD> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_TRUE(ListProcessIds(L"x" + name).empty());

  EndProcess(first);
  EndProcess(second);
  EXPECT_TRUE(ListProcessIds(name).empty());
}

TEST(ListProcesses, GivesEachProcessItsNameAndCreationTimeAndTheSizeMovesWithThem) {
  // This process itself: its file name without the folder, and the creation time the system
  // gives for it elsewhere, which with the id names it for good.
  FILETIME created{}, exited{}, kernel{}, user{};
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  const ULONGLONG createdAt = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  const std::wstring own = OwnExePath();
  const std::wstring ownName = own.substr(own.find_last_of(L'\\') + 1);
  const std::vector<RunningProcess> processes = ListProcesses();
  const auto self = std::find_if(processes.begin(), processes.end(),
                                 [](const RunningProcess& p) { return p.id == GetCurrentProcessId(); });
  ASSERT_NE(self, processes.end());
  EXPECT_EQ(ToLower(self->exeName), ToLower(ownName));
  EXPECT_EQ(self->createdAt, createdAt);

  // A process that starts moves the list's size, and so does its end.
  const ULONG before = ProcessListSize();
  EXPECT_NE(before, 0u);
  const DWORD child = platform_tests::StartProgram(ChildProgram(), L"sleep 30000");
  ASSERT_NE(child, 0u);
  const ULONG during = ProcessListSize();
  EXPECT_NE(during, before);
  EndProcess(child);
  EXPECT_NE(ProcessListSize(), during);
}

}  // namespace
