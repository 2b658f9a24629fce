#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <vector>

#include "owners/kernel.h"
#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/command/command_line.h"
#include "updater/exit_code.h"
#include "updater/staging/secure_folder.h"
#include "updater/system/folders.h"
#include "updater/system/programs.h"

using namespace shared;

using freshen::ExitCode;
using freshen::ResultOf;
using freshen_testing::BuildFolder;
using freshen_testing::FreshenExe;
using freshen_testing::PatternBytes;
using freshen_testing::RunCaptured;
using freshen_testing::RunResult;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::UniqueName;
using testing_support::WriteBytes;

namespace {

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
  EXPECT_EQ(RunCaptured(L"\"" + FreshenExe() + L"\"").exitCode, ResultOf(ExitCode::Usage));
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
    EXPECT_EQ(run.exitCode, ResultOf(ExitCode::Usage));
    EXPECT_EQ(run.output, UsageText());
  }
  // Too few arguments (here without /embedded, so the text goes to a console).
  EXPECT_EQ(Freshen(L"print").exitCode, ResultOf(ExitCode::Usage));
  EXPECT_EQ(Freshen(L"run_setup").exitCode, ResultOf(ExitCode::Usage));
  EXPECT_EQ(Freshen(L"update").exitCode, ResultOf(ExitCode::Usage));
}

TEST(FreshenRun, PrintWritesTheBody) {
  const RunResult bytes = Freshen(L"print https://localhost/bytes/300 /embedded /pause");  // no pause when embedded
  EXPECT_EQ(bytes.exitCode, 0);
  EXPECT_TRUE(bytes.output == PatternBytes(300));

  const RunResult failed = Freshen(L"print https://127.0.0.3/x /embedded");
  EXPECT_EQ(failed.exitCode, ResultOf(ExitCode::FetchFailed));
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
      // Regression: a body that could not be written was reported as " done" and 0.
      {"a URL ending in / has an empty name, which cannot be written", L"download https://localhost/bytes/" + temp,
       ResultOf(ExitCode::FetchFailed), " FAILED\r\n", L"", ""},
      {"a /temp: folder that does not exist is not made",
       L"download https://localhost/bytes/5 /name:x.bin \"/temp:" + scratch.Path() + L"\\missing\"", ResultOf(ExitCode::FetchFailed),
       " FAILED\r\n", L"", ""},
      {"fetch failure", L"download https://127.0.0.3/a.bin" + temp, ResultOf(ExitCode::FetchFailed),
       " FAILED\r\n", L"", ""},
      {"no name to be had", L"download nothing-here" + temp, ResultOf(ExitCode::Usage), "", L"", ""},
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
  EXPECT_FALSE(Exists(scratch / L"missing"));
}

TEST(FreshenRun, DownloadAndPrintOfAnErrorAnswerFail) {
  // Regression: the server's error page was printed, or saved under the requested name, and
  // the run reported success.
  ScratchFolder scratch;
  ASSERT_TRUE(WriteBytes(freshen_testing::ServerRoot() + L"\\served.bin", PatternBytes(64)));
  struct Case {
    const char* why;
    std::wstring url;
  };
  const Case cases[] = {
      {"the server's 404 page", L"https://localhost/no/such/page.html"},
      {"a server failure", L"https://localhost/status/500"},
      {"an error status that carries the very bytes asked for", L"https://localhost/status/503/served.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult print = Freshen(L"print " + c.url + L" /embedded");
    EXPECT_EQ(print.exitCode, ResultOf(ExitCode::FetchFailed));
    EXPECT_EQ(print.output, "");
    const RunResult download =
        Freshen(L"download " + c.url + L" /name:error.bin \"/temp:" + scratch.Path() + L"\" /embedded");
    EXPECT_EQ(download.exitCode, ResultOf(ExitCode::FetchFailed));
    EXPECT_EQ(download.output, " FAILED\r\n");
    EXPECT_FALSE(Exists(scratch / L"error.bin"));
    EXPECT_FALSE(Exists(scratch / L"error.bin.partial"));
  }
  // A file that was there stays as it was.
  ASSERT_TRUE(WriteBytes(scratch / L"kept.bin", "kept"));
  EXPECT_EQ(Freshen(L"download https://localhost/status/404 /name:kept.bin \"/temp:" + scratch.Path() + L"\" /embedded")
                .exitCode,
            ResultOf(ExitCode::FetchFailed));
  EXPECT_EQ(ReadBytes(scratch / L"kept.bin"), "kept");
  // The same file served with 200 is a download.
  const RunResult served =
      Freshen(L"download https://localhost/status/200/served.bin /name:ok.bin \"/temp:" + scratch.Path() + L"\" /embedded");
  EXPECT_EQ(served.exitCode, 0);
  EXPECT_EQ(served.output, " done\r\n");
  EXPECT_TRUE(ReadBytes(scratch / L"ok.bin") == PatternBytes(64));
  DeleteFileW((freshen_testing::ServerRoot() + L"\\served.bin").c_str());
}

TEST(FreshenRun, DownloadMakesTheDefaultTempFolder) {
  // Regression: without /temp: the body went to the system's temporary folder's
  // cloister-updater, which nobody made, and the run said " done" having written nothing.
  const std::wstring folder = freshen::TempFolderFrom(L"", freshen::SystemTempPath());
  testing_support::RemoveTree(folder);
  ASSERT_FALSE(Exists(folder));
  const std::wstring name = UniqueName(L"default") + L".bin";
  const RunResult run = Freshen(L"download https://localhost/bytes/33 /name:" + name + L" /embedded");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, " done\r\n");
  EXPECT_TRUE(ReadBytes(folder + L"\\" + name) == PatternBytes(33));
  DeleteFileW((folder + L"\\" + name).c_str());
}

struct SetupCopy {
  std::wstring program;  // the program handed to run_setup
  std::wstring name;
  std::wstring marker;   // what the program writes when it runs
};

SetupCopy MakeSetupCopy(const ScratchFolder& scratch, bool goodSignature, const std::wstring& name = {}) {
  SetupCopy copy;
  copy.name = name.empty() ? UniqueName(L"setup") + L".exe" : name;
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

// Whether a process runs the program of that file name.
bool IsRunning(const std::wstring& exeName) {
  const UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, exeName.c_str()) == 0) return true;
  }
  return false;
}

TEST(FreshenRun, RunSetupHoldsTheCopyUntilTheSetupItselfRuns) {
  // Regression: the hold on the checked copy ended once the shell had started any program (its
  // console host), so the utility could end while the setup had not started yet.
  ScratchFolder scratch;
  const SetupCopy setup = MakeSetupCopy(scratch, true);
  const std::wstring hold = setup.marker.substr(0, setup.marker.size() - 4) + L".hold";  // stays running
  ASSERT_TRUE(WriteBytes(hold, ""));
  const RunResult result = Freshen(L"run_setup \"" + setup.program + L"\" /embedded");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(IsRunning(setup.name)) << "the utility ended before the setup copy ran";
  EXPECT_TRUE(WaitFor(Exists, setup.marker, true));
  DeleteFileW(hold.c_str());
  EXPECT_TRUE(WaitFor(Exists, freshen::SecureFolder() + L"\\" + setup.name, false)) << "the copy was not deleted";
  DeleteFileW(setup.marker.c_str());
}

TEST(FreshenRun, RunSetupRefusesABadSignatureAndAMissingProgram) {
  ScratchFolder scratch;
  const SetupCopy bad = MakeSetupCopy(scratch, false);
  const RunResult refused = Freshen(L"run_setup \"" + bad.program + L"\" /embedded");
  EXPECT_EQ(refused.exitCode, ResultOf(ExitCode::BadSignature));
  EXPECT_EQ(refused.output, "");
  EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\" + bad.name));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(Exists(bad.marker));

  const RunResult missing = Freshen(L"run_setup \"" + (scratch / L"missing-setup.exe") + L"\" /embedded");
  EXPECT_EQ(missing.exitCode, ResultOf(ExitCode::FilesNotSecured));
  EXPECT_EQ(missing.output, "");
}

// What was moved aside from the secure folder's place: "cloister-updater.moved-..." beside it.
std::vector<std::wstring> MovedAsideSecureFolders() {
  const std::wstring secure = freshen::SecureFolder();
  const std::wstring parent = secure.substr(0, secure.rfind(L'\\'));
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data = {};
  const UniqueFind find(FindFirstFileW((secure + L".moved-*").c_str(), &data));
  if (!find) return found;
  do found.push_back(parent + L"\\" + data.cFileName);
  while (FindNextFileW(find.Get(), &data));
  return found;
}

// Runs a good setup copy and waits until it ran and the shell removed the copy again.
void RunGoodSetup(const ScratchFolder& scratch) {
  const SetupCopy setup = MakeSetupCopy(scratch, true);
  const RunResult run = Freshen(L"run_setup \"" + setup.program + L"\" /embedded");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(WaitFor(Exists, setup.marker, true)) << "the setup copy did not run";
  EXPECT_TRUE(WaitFor(Exists, freshen::SecureFolder() + L"\\" + setup.name, false));
  DeleteFileW(setup.marker.c_str());
}

TEST(FreshenRun, RunSetupCopiesOnlyIntoTheSecureFolder) {
  // Regression: the text after the last backslash was taken as the copy's name as it stood, so
  // "x/../../../../ProgramData/NAME" copied over C:\ProgramData\NAME, and the failed check then
  // deleted that file.
  ScratchFolder scratch;
  const std::wstring name = UniqueName(L"victim") + L".txt";
  const std::wstring victim = L"C:\\ProgramData\\" + name;
  ASSERT_TRUE(WriteBytes(victim, "precious"));
  ASSERT_TRUE(CreateDirectoryW((scratch / L"ProgramData").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(scratch / (L"ProgramData\\" + name), "unsigned"));
  const std::wstring program = scratch.Path() + L"\\a\\b\\c\\x/../../../../ProgramData/" + name;
  const RunResult run = Freshen(L"run_setup \"" + program + L"\" /embedded");
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::BadSignature));  // the copy is unsigned
  EXPECT_EQ(ReadBytes(victim), "precious");
  EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\" + name));
  DeleteFileW(victim.c_str());
}

TEST(FreshenRun, RunSetupRefusesNamesTheShellWouldRead) {
  // Regression: a validly signed setup%OS%.exe was copied and its start handed to the shell,
  // which read %OS% as a variable and ran nothing, and the run still reported 0.
  ScratchFolder scratch;
  for (const std::wstring name : {L"setup%OS%.exe", L"setup!OS!.exe", L"set^up.exe", L"set&up.exe"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const SetupCopy setup = MakeSetupCopy(scratch, true, name);
    DeleteFileW((freshen::SecureFolder() + L"\\" + name).c_str());
    const RunResult run = Freshen(L"run_setup \"" + setup.program + L"\" /embedded");
    EXPECT_EQ(run.exitCode, ResultOf(ExitCode::FilesNotSecured));
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\" + name));  // nothing copied
  }
}

TEST(FreshenRun, RunSetupStartsTheSystemsCommandShell) {
  // cmd.exe is started by its full path in the system folder: on Windows a bare name is looked
  // for beside the utility and in the working folder first. Wine's shell finds its own cmd.exe
  // first anyway, so here this guards the outcome only: the cmd.exe planted beside the utility
  // (the stand-in setup, which leaves cmd.exe.ran when it runs) must not run.
  ScratchFolder scratch;
  const std::wstring freshen = scratch / L"Freshen.exe";
  ASSERT_TRUE(CopyFileW(FreshenExe().c_str(), freshen.c_str(), FALSE));
  const std::wstring built = BuildFolder() + L"\\tests\\freshen-fake-setup.exe";
  ASSERT_TRUE(CopyFileW(built.c_str(), (scratch / L"cmd.exe").c_str(), FALSE));
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring plantedMarker = std::wstring(temp) + L"cmd.exe.ran";
  DeleteFileW(plantedMarker.c_str());

  const SetupCopy setup = MakeSetupCopy(scratch, true);
  const RunResult run = RunCaptured(L"\"" + freshen + L"\" run_setup \"" + setup.program + L"\" /embedded");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(WaitFor(Exists, setup.marker, true)) << "the setup copy did not run";
  EXPECT_FALSE(Exists(plantedMarker)) << "the cmd.exe beside the utility ran";
  EXPECT_TRUE(WaitFor(Exists, freshen::SecureFolder() + L"\\" + setup.name, false));
  DeleteFileW(setup.marker.c_str());
  DeleteFileW(plantedMarker.c_str());
}

TEST(FreshenRun, RunSetupRunsTheShellAndTheSetupInTheSystemFolder) {
  // Regression: the command shell and the setup it runs worked in the folder the utility was
  // started in. That folder may be one an ordinary user writes to, and a program working there
  // finds that user's programs and libraries before the system's.
  ScratchFolder scratch;
  const std::wstring planted = scratch / L"planted";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  const std::wstring built = BuildFolder() + L"\\tests\\freshen-fake-setup.exe";
  ASSERT_TRUE(CopyFileW(built.c_str(), (planted + L"\\cmd.exe").c_str(), FALSE));
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring plantedMarker = std::wstring(temp) + L"cmd.exe.ran";
  DeleteFileW(plantedMarker.c_str());

  const SetupCopy setup = MakeSetupCopy(scratch, true);
  const std::wstring workingFolder = setup.marker.substr(0, setup.marker.size() - 4) + L".cwd";
  ASSERT_TRUE(WriteBytes(workingFolder, ""));  // the stand-in setup then notes its working folder there
  const RunResult run = RunCaptured(L"\"" + FreshenExe() + L"\" run_setup \"" + setup.program + L"\" /embedded", 60000, planted);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(WaitFor(Exists, setup.marker, true)) << "the setup copy did not run";
  const std::string folder = ReadBytes(workingFolder);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(folder.data()), folder.size() / sizeof(wchar_t)),
            freshen::SystemFolder());
  EXPECT_FALSE(Exists(plantedMarker)) << "the cmd.exe in the working folder ran";
  EXPECT_TRUE(WaitFor(Exists, freshen::SecureFolder() + L"\\" + setup.name, false));
  for (const std::wstring& left : {setup.marker, workingFolder, plantedMarker}) DeleteFileW(left.c_str());
}

TEST(FreshenRun, RunSetupMovesAsideWhatIsInTheSecureFoldersPlace) {
  // Regression: an existing folder was fine, whoever made it and whoever could write into it,
  // and a file there made every run fail.
  ScratchFolder scratch;
  const std::wstring secure = freshen::SecureFolder();
  if (!WaitFor(Exists, secure, false)) testing_support::RemoveTree(secure);  // left by an earlier run
  ASSERT_FALSE(Exists(secure));
  for (const std::wstring& old : MovedAsideSecureFolders()) testing_support::RemoveTree(old);

  // A file in the way.
  ASSERT_TRUE(WriteBytes(secure, "in the way"));
  RunGoodSetup(scratch);
  std::vector<std::wstring> aside = MovedAsideSecureFolders();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), "in the way");
  DeleteFileW(aside[0].c_str());

  // A folder everybody may write, with a library planted in it.
  ASSERT_TRUE(CreateDirectoryW(secure.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(secure + L"\\version.dll", "planted"));
  owners::UniqueLocalMemory raw;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)",
                                                                   SDDL_REVISION_1, raw.Put(), nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(raw.Get(), &present, &dacl, &defaulted);
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(secure.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  raw.Reset();
  RunGoodSetup(scratch);
  aside = MovedAsideSecureFolders();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0] + L"\\version.dll"), "planted");
  EXPECT_FALSE(Exists(secure + L"\\version.dll"));
  testing_support::RemoveTree(aside[0]);
}

}  // namespace
