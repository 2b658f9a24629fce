#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/command_line.h"
#include "updater/folders.h"

using freshen_testing::BuildFolder;
using freshen_testing::FreshenExe;
using freshen_testing::PatternBytes;
using freshen_testing::RunCaptured;
using freshen_testing::RunResult;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::UniqueName;

namespace {

const char kNotFoundBody[] =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested file is not here.</p></body></html>\n";

RunResult Freshen(const std::wstring& arguments) { return RunCaptured(L"\"" + FreshenExe() + L"\" " + arguments); }

std::string UsageText() {
  std::string text;
  for (const std::wstring& line : freshen::UsageLines()) text += std::string(line.begin(), line.end()) + "\r\n";
  return text;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WaitFor(bool (*condition)(const std::wstring&), const std::wstring& path, bool wanted) {
  for (int i = 0; i < 300; ++i) {
    if (condition(path) == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(FreshenRun, WithoutArgumentsEndsWithMinusOne) {
  // The usage then goes to the console of its own, not to the pipes.
  EXPECT_EQ(RunCaptured(L"\"" + FreshenExe() + L"\"").exitCode, -1);
}

TEST(FreshenRun, UnknownOperationsPrintTheUsage) {
  const std::wstring cases[] = {
      L"/embedded",                                  // the flag is argument 1: no operation
      L"Update software /channel:stable /embedded",  // operations are compared with case
      L"PRINT https://localhost/empty /embedded",
  };
  for (const std::wstring& arguments : cases) {
    SCOPED_TRACE(arguments);
    const RunResult run = Freshen(arguments);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.output, UsageText());
  }
  // Too few arguments (here without /embedded, so the text goes to a console).
  EXPECT_EQ(Freshen(L"print").exitCode, -1);
  EXPECT_EQ(Freshen(L"run_setup").exitCode, -1);
  EXPECT_EQ(Freshen(L"update").exitCode, -1);
}

TEST(FreshenRun, PrintWritesTheBody) {
  const RunResult notFound = Freshen(L"print https://localhost/no/such/page.html /embedded");
  EXPECT_EQ(notFound.exitCode, 0);
  EXPECT_EQ(notFound.output, kNotFoundBody);

  const RunResult bytes = Freshen(L"print https://localhost/bytes/300 /embedded /pause");  // no pause when embedded
  EXPECT_EQ(bytes.exitCode, 0);
  EXPECT_TRUE(bytes.output == PatternBytes(300));

  const RunResult failed = Freshen(L"print https://127.0.0.3/x /embedded");
  EXPECT_EQ(failed.exitCode, -4);
  EXPECT_EQ(failed.output, "");
}

TEST(FreshenRun, DownloadStoresInTheTempFolder) {
  ScratchFolder scratch;
  const std::wstring temp = L" \"/temp:" + scratch.Path() + L"\"";
  struct Case {
    const char* what;
    std::wstring arguments;
    long exitCode;
    std::string output;
    std::wstring file;      // expected below the scratch folder, empty for none
    std::string contents;
  };
  const Case cases[] = {
      {"name from /name:", L"download https://localhost/bytes/4097 /name:given.bin" + temp, 0, " done\r\n", L"given.bin",
       PatternBytes(4097)},
      {"name from the URL before its query", L"download https://localhost/bytes/17?x=/y" + temp, 0, " done\r\n", L"17",
       PatternBytes(17)},
      {"/NAME: in capitals", L"download https://localhost/bytes/3 /NAME:upper.bin" + temp, 0, " done\r\n",
       L"upper.bin", PatternBytes(3)},
      {"one trailing backslash on /temp:",
       L"download https://localhost/bytes/5 /name:slash.bin \"/temp:" + scratch.Path() + L"\\\\\"", 0, " done\r\n",
       L"slash.bin", PatternBytes(5)},
      {"a URL ending in / stores under an empty name (nothing written)", L"download https://localhost/bytes/" + temp, 0,
       " done\r\n", L"", ""},
      {"fetch failure", L"download https://127.0.0.3/a.bin" + temp, -4, " FAILED\r\n", L"", ""},
      {"no name to be had", L"download nothing-here" + temp, -1, "", L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = Freshen(c.arguments + L" /embedded");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.output);
    if (!c.file.empty()) {
      EXPECT_TRUE(ReadBytes(scratch / c.file) == c.contents);
    }
  }
  EXPECT_FALSE(Exists(scratch / L"a.bin"));
}

struct SetupCopy {
  std::wstring program;  // the program handed to run_setup
  std::wstring name;
  std::wstring marker;   // what the program writes when it runs
};

SetupCopy MakeSetupCopy(const ScratchFolder& scratch, bool goodSignature) {
  SetupCopy copy;
  copy.name = UniqueName(L"setup") + L".exe";
  copy.program = scratch / copy.name;
  const std::wstring built = BuildFolder() + L"\\tests\\freshen-fake-setup.exe";
  EXPECT_TRUE(CopyFileW(built.c_str(), copy.program.c_str(), FALSE));
  std::string signature = ReadBytes(built + L".sig");
  EXPECT_EQ(signature.size(), 64u);
  if (!goodSignature) signature[7] ^= 0x10;
  EXPECT_TRUE(testing_support::WriteBytes(copy.program + L".sig", signature));
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  copy.marker = std::wstring(temp) + copy.name + L".ran";
  return copy;
}

TEST(FreshenRun, RunSetupRunsACheckedCopyAndRemovesIt) {
  ScratchFolder scratch;
  const SetupCopy setup = MakeSetupCopy(scratch, true);
  const std::wstring staged = freshen::SecureFolder() + L"\\" + setup.name;
  const RunResult run = Freshen(L"run_setup \"" + setup.program + L"\" /embedded");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  ASSERT_TRUE(WaitFor(Exists, setup.marker, true)) << "the setup copy did not run";
  // The copy ran from the secure folder with the parameters, then the shell deleted it.
  std::string marker = ReadBytes(setup.marker);
  const std::wstring line(reinterpret_cast<const wchar_t*>(marker.data()), marker.size() / sizeof(wchar_t));
  EXPECT_NE(line.find(staged), std::wstring::npos) << std::string(line.begin(), line.end());
  EXPECT_NE(line.find(L"/open_agent /SILENT"), std::wstring::npos);
  EXPECT_TRUE(WaitFor(Exists, staged, false)) << "the copy was not deleted";
  DeleteFileW(setup.marker.c_str());
}

TEST(FreshenRun, RunSetupRefusesABadSignatureAndAMissingProgram) {
  ScratchFolder scratch;
  const SetupCopy bad = MakeSetupCopy(scratch, false);
  const RunResult refused = Freshen(L"run_setup \"" + bad.program + L"\" /embedded");
  EXPECT_EQ(refused.exitCode, -6);
  EXPECT_EQ(refused.output, "");
  EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\" + bad.name));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(Exists(bad.marker));

  const RunResult missing = Freshen(L"run_setup \"" + (scratch / L"missing-setup.exe") + L"\" /embedded");
  EXPECT_EQ(missing.exitCode, -10);
  EXPECT_EQ(missing.output, "");
}

}  // namespace
