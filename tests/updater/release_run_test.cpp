// Whole runs of the release operations against the test update server: the query, the steps
// and their stored documents, the checks that refuse a release, the service stop and start.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <winternl.h>

#include <atomic>
#include <thread>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "tests/updater/freshen_test_support.h"
#include "tests/updater/release_test_support.h"
#include "updater/crypto/hash.h"
#include "updater/documents/json.h"
#include "updater/documents/release_document.h"
#include "updater/documents/update_query.h"
#include "updater/exit_code.h"
#include "updater/staging/apply_journal.h"
#include "updater/staging/secure_folder.h"
#include "updater/staging/staging.h"
#include "updater/system/folders.h"
#include "updater/system/programs.h"
#include "updater/system/run_lock.h"
#include "updater/system/system_info.h"

using namespace shared;

using freshen::ExitCode;
using freshen::ResultOf;
using freshen_testing::FreshenExe;
using freshen_testing::RunCaptured;
using freshen_testing::RunResult;
using release_testing::Exists;
using release_testing::Lines;
using release_testing::Publish;
using release_testing::ReleaseFile;
using release_testing::WriteTime;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::UniqueName;
using testing_support::WriteBytes;

namespace {

const bool kCleanup = (release_testing::RemoveSecureFolderAtExit(), true);

// The files of the "basic" release, in path order (code units: capitals first).
const std::vector<std::wstring> kBasicFiles = {
    L"Case.dll",    L"ClstDrv.sys", L"ClstDrv.sys.sig", L"ClstMan.exe",  L"ClstMsg.dll", L"Freshen.exe",
    L"Presets.ini", L"changed.dll", L"languages.7z",    L"new.dll",      L"same.dll",    L"sub\\deep\\inner.dll"};

// One test's install and temp folders, and its own software name on the server.
struct RunFolders {
  ScratchFolder scratch;
  std::wstring software = UniqueName(L"sw");
  std::wstring install;
  std::wstring temp;
  RunFolders() {
    install = scratch / L"inst";
    temp = scratch / L"tmp";
    CreateDirectoryW(install.c_str(), nullptr);
  }
  RunResult Run(const std::wstring& arguments, const std::wstring& operation = L"update") const {
    return RunCaptured(L"\"" + FreshenExe() + L"\" " + operation + L" " + software + L" " + arguments + L" /path:" +
                       install + L" /temp:" + temp + L" /embedded");
  }
  // The installed platform before the update: one changed file, one unchanged, one in other case.
  void InstallOldFiles() const {
    WriteBytes(install + L"\\changed.dll", "old content of changed");
    WriteBytes(install + L"\\same.dll", ReleaseFile(L"basic", L"same.dll"));
    WriteBytes(install + L"\\case.dll", ReleaseFile(L"basic", L"Case.dll"));
  }
};

std::string DownloadLines(const std::vector<std::wstring>& files) {
  std::string text = "Downloading\r\n";
  for (const std::wstring& file : files) text += "\tDownloading: " + release_testing::Narrow(file) + " ... done\r\n";
  return text;
}

std::string InstallLines(const std::vector<std::wstring>& files) {
  std::string text = "Applying updates\r\n";
  for (const std::wstring& file : files) {
    if (file != L"Freshen.exe") text += "\tInstalling: " + release_testing::Narrow(file) + " ... done\r\n";
  }
  return text;
}

std::vector<std::wstring> Without(std::vector<std::wstring> files, const std::wstring& gone) {
  std::erase(files, gone);
  return files;
}

TEST(ReleaseRun, UpdatesChangedAndNewFilesAndLeavesTheRestAlone) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  s.InstallOldFiles();
  const unsigned long long sameTime = WriteTime(s.install + L"\\same.dll");
  Sleep(50);

  const RunResult run = s.Run(L"/channel:stable /arch:x86_64");
  // Everything but same.dll differs; Case.dll counts as missing beside case.dll.
  const std::vector<std::wstring> differing = Without(kBasicFiles, L"same.dll");
  EXPECT_EQ(run.output, DownloadLines(differing) + InstallLines(differing));
  EXPECT_EQ(run.exitCode, 10);  // Freshen.exe is downloaded and staged but not installed or counted

  for (const std::wstring& file : differing) {
    SCOPED_TRACE(release_testing::Narrow(file));
    if (file == L"Freshen.exe") {
      EXPECT_FALSE(Exists(s.install + L"\\Freshen.exe"));
      EXPECT_EQ(ReadBytes(freshen::SecureFolder() + L"\\Freshen.exe"), ReleaseFile(L"basic", file));
    } else {
      EXPECT_EQ(ReadBytes(s.install + L"\\" + file), ReleaseFile(L"basic", file));
    }
  }
  EXPECT_EQ(WriteTime(s.install + L"\\same.dll"), sameTime);
  // A run without step keeps no documents.
  EXPECT_FALSE(Exists(s.temp + L"\\update.json"));

  // The query, byte for byte: nothing encoded, the locale with "_".
  const freshen::OsVersion& os = freshen::RunOsVersion();
  const std::string expected = "/update.php?software=" + release_testing::Narrow(s.software) +
                               "&action=update&channel=stable&system=windows-" + std::to_string(os.major) + "." +
                               std::to_string(os.minor) + "." + std::to_string(os.build) + "-x64&language=" +
                               release_testing::Narrow(freshen::QueryLocale(freshen::UserLocaleName()));
  EXPECT_EQ(release_testing::QueriesOf(s.software), std::vector<std::string>{expected});
  EXPECT_EQ(freshen::QueryLocale(L"en-US"), L"en_US");

  // Nothing of the core files differs any more: the apply installs nothing and the run ends
  // with 0. (Wine keeps the old name case.dll when Case.dll replaces it, so without a scope
  // Case.dll would differ again there.)
  const RunResult again = s.Run(L"/channel:stable /scope:full");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.output, "Applying updates\r\n");
}

TEST(ReleaseRun, QueriesCarryTheVersionOrTheAddonWord) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic-version", L"version-1.2.3-4"));
  // A version without channel reads the answer's "update" member.
  EXPECT_EQ(s.Run(L"/version:1.2.3 /update:4 /step:get /arch:amd64").exitCode, 0);
  const std::optional<freshen::JsonValue> stored = freshen::ParseJson(ReadBytes(s.temp + L"\\update.json"));
  ASSERT_TRUE(stored);
  const std::optional<freshen::SRelease> release = freshen::ReadRelease(*stored);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, L"1.2.3");
  EXPECT_EQ(release->update, 4);
  // Neither channel nor version: nothing is asked.
  EXPECT_EQ(s.Run(L"/update:4").exitCode, ResultOf(ExitCode::Usage));
  // The channel's second name; an update number without version is not sent.
  s.Run(L"/release:preview /update:4 /step:get /arch:i386");
  const std::vector<std::string> queries = release_testing::QueriesOf(s.software);
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_NE(queries[0].find("&action=update&version=1.2.3&update=4&system=windows-"), std::string::npos);
  EXPECT_NE(queries[0].find("-amd64&language="), std::string::npos);
  EXPECT_NE(queries[1].find("&action=update&channel=preview&system=windows-"), std::string::npos);
  EXPECT_NE(queries[1].find("-x86&language="), std::string::npos);
  EXPECT_EQ(queries[1].find("&update="), std::string::npos);
}

TEST(ReleaseRun, StepsInSeparateRunsKeepTheirDocuments) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  s.InstallOldFiles();
  const std::wstring updateJson = s.temp + L"\\update.json";
  const std::vector<std::wstring> differing = Without(kBasicFiles, L"same.dll");

  const RunResult get = s.Run(L"/channel:stable /step:get", L"upgrade");
  EXPECT_EQ(get.exitCode, 0);
  EXPECT_EQ(get.output, "");
  // update.json: the release as this utility writes it, members in key order.
  const std::string stored = ReadBytes(updateJson);
  EXPECT_EQ(stored.rfind("{\"agent_arch\":\"\",\"ci\":\"\",\"files\":[{\"hash\":\"", 0), 0u) << stored;
  EXPECT_NE(stored.find("\"framework\":\"\",\"signature\":\""), std::string::npos);
  EXPECT_NE(stored.find("\"update\":-1,\"version\":\"\"}"), std::string::npos);
  EXPECT_NE(release_testing::QueriesOf(s.software).at(0).find("&action=upgrade&"), std::string::npos);

  const RunResult scan = s.Run(L"/step:scan");  // no channel needed: the server is not asked
  EXPECT_EQ(scan.exitCode, 11);
  EXPECT_EQ(scan.output, "");
  EXPECT_EQ(ReadBytes(updateJson), stored);  // kept, not written again

  const RunResult prepare = s.Run(L"/step:prepare");
  EXPECT_EQ(prepare.exitCode, 11);
  EXPECT_EQ(prepare.output, DownloadLines(differing));
  EXPECT_EQ(ReadBytes(s.temp + L"\\sub\\deep\\inner.dll"), ReleaseFile(L"basic", L"sub\\deep\\inner.dll"));
  EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), "old content of changed");  // nothing installed yet
  EXPECT_TRUE(Exists(updateJson));

  // The apply reuses the intact downloads: no download line at all.
  const RunResult apply = s.Run(L"/step:apply");
  EXPECT_EQ(apply.output, "Downloading\r\n" + InstallLines(differing));
  EXPECT_EQ(apply.exitCode, 10);
  EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), ReleaseFile(L"basic", L"changed.dll"));
  EXPECT_FALSE(Exists(updateJson));
  EXPECT_EQ(release_testing::QueriesOf(s.software).size(), 1u);

  // A later scan has nothing to read.
  const RunResult pending = s.Run(L"/step:scan");
  EXPECT_EQ(pending.exitCode, ResultOf(ExitCode::NoDocument));
  EXPECT_EQ(pending.output, "No pending update found!\r\n");
}

TEST(ReleaseRun, ScanWithNothingToDoDeletesUpdateJsonAndGetAlwaysStores) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"only-freshen"));
  WriteBytes(s.install + L"\\Freshen.exe", ReleaseFile(L"only-freshen", L"Freshen.exe"));
  EXPECT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  EXPECT_TRUE(Exists(s.temp + L"\\update.json"));  // even though a scan finds nothing
  EXPECT_EQ(s.Run(L"/step:scan").exitCode, 0);
  EXPECT_FALSE(Exists(s.temp + L"\\update.json"));
  // Another step word does no release work, with result 0, and so deletes update.json too.
  EXPECT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  EXPECT_EQ(s.Run(L"/step:other").exitCode, 0);
  EXPECT_FALSE(Exists(s.temp + L"\\update.json"));
}

TEST(ReleaseRun, ScopeWordsSelectTheirFiles) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  struct Case {
    const wchar_t* scope;
    long count;
  };
  // basic: ClstDrv.sys and its .sig, ClstMsg.dll, languages.7z, Presets.ini are in the groups.
  const Case cases[] = {{L"", 12}, {L"full", 5}, {L"core", 5}, {L"meta", 3}, {L"lang", 2}, {L"tmpl", 1}, {L"Lang", 12},
                        {L"whatever", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(release_testing::Narrow(c.scope));
    const std::wstring scope = *c.scope ? L" /scope:" + std::wstring(c.scope) : L"";
    EXPECT_EQ(s.Run(L"/step:scan" + scope).exitCode, c.count);
  }
  // A lang update downloads only the two language files.
  const RunResult lang = s.Run(L"/step:prepare /scope:lang");
  EXPECT_EQ(lang.exitCode, 2);
  EXPECT_EQ(lang.output, DownloadLines({L"ClstMsg.dll", L"languages.7z"}));
  EXPECT_FALSE(Exists(s.temp + L"\\ClstDrv.sys"));
}

TEST(ReleaseRun, OnlyFreshenInTheReleaseInstallsNothing) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"only-freshen"));
  const RunResult run = s.Run(L"/channel:stable");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DownloadLines({L"Freshen.exe"}) + "Applying updates\r\n");
  EXPECT_FALSE(Exists(s.install + L"\\Freshen.exe"));
}

TEST(ReleaseRun, RefusedAnswersAndDocuments) {
  struct Case {
    const char* what;
    const wchar_t* answer;  // published answer, or nullptr for raw bytes
    const char* bytes;
    long exitCode;
    const char* output;
  };
  const Case cases[] = {
      {"signed with another key", L"other-key", nullptr, ResultOf(ExitCode::BadSignature),
       "INVALID Update SIGNATURE in update.json!!!\r\n"},
      {"without signature", L"unsigned", nullptr, ResultOf(ExitCode::BadSignature),
       "INVALID Update SIGNATURE in update.json!!!\r\n"},
      {"no release member", nullptr, "{\"other\":{}}", ResultOf(ExitCode::NoRelease), "No update found !!!\r\n"},
      {"release without files member", nullptr, "{\"release\":{\"version\":\"1\"}}", ResultOf(ExitCode::NoRelease),
       "No update found !!!\r\n"},
      {"not JSON", nullptr, "<html></html>", ResultOf(ExitCode::NoRelease), "No update found !!!\r\n"},
      // An empty file list with an empty signature: the signature check refuses it first.
      {"release without files", nullptr,
       "{\"release\":{\"files\":[],\"signature\":\"\"}}", ResultOf(ExitCode::BadSignature), "INVALID Update SIGNATURE in update.json!!!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFolders s;
    ASSERT_TRUE(c.answer ? Publish(s.software, c.answer) : release_testing::PublishBytes(s.software, c.bytes));
    WriteBytes(s.install + L"\\changed.dll", "old");
    const RunResult run = s.Run(L"/channel:stable");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), "old");
    EXPECT_FALSE(Exists(s.temp + L"\\changed.dll"));
  }
  // Nothing published: the server's 404 page is no answer, so the query failed; the run goes on
  // without release and ends in the release step, silently. (It used to be read as an answer
  // without release.)
  RunFolders s;
  const RunResult missing = s.Run(L"/channel:stable");
  EXPECT_EQ(missing.exitCode, ResultOf(ExitCode::FilesNotSecured));
  EXPECT_EQ(missing.output, "");
}

TEST(ReleaseRun, AnErrorStatusIsNoAnswer) {
  // Regression: the body of any answer was taken for the server's, so a valid signed release
  // under an error status was installed.
  struct Case {
    const char* why;
    const wchar_t* arguments;
    long exitCode;
  };
  const Case cases[] = {
      {"no step: the run goes on without release", L"/channel:stable", -10},
      {"a get step stores nothing", L"/channel:stable /step:get", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RunFolders s;
    ASSERT_TRUE(Publish(s.software, L"basic"));
    const std::wstring published = freshen_testing::ServerRoot() + L"\\published\\" + s.software + L"\\any\\";
    ASSERT_TRUE(WriteBytes(published + L"channel-stable.status", "503"));
    WriteBytes(s.install + L"\\changed.dll", "old");
    const RunResult run = s.Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), "old");
    EXPECT_FALSE(Exists(s.temp + L"\\update.json"));
    // The same answer with the status 200 is a release.
    DeleteFileW((published + L"channel-stable.status").c_str());
    EXPECT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
    EXPECT_TRUE(Exists(s.temp + L"\\update.json"));
  }
}

TEST(ReleaseRun, AFileAnsweredWithAnErrorStatusIsAFailedDownload) {
  // Regression: a file's error answer was taken for its bytes: the 404 page failed the hash
  // (" BAD!!!", as if the mirror lied), and an error answer with the right bytes was installed.
  struct Case {
    const char* why;
    const wchar_t* answer;
  };
  const Case cases[] = {
      {"every file served with the status 503 and its right bytes", L"error-status"},
      {"every file answered with the server's 404 page", L"not-found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RunFolders s;
    ASSERT_TRUE(Publish(s.software, c.answer));
    WriteBytes(s.install + L"\\changed.dll", "old");
    const RunResult run = s.Run(L"/channel:stable");
    EXPECT_EQ(run.exitCode, ResultOf(ExitCode::FetchFailed));
    EXPECT_EQ(run.output, "Downloading\r\n\tDownloading: Case.dll ... FAILED\r\n");
    EXPECT_FALSE(Exists(s.temp + L"\\Case.dll"));
    EXPECT_FALSE(Exists(s.temp + L"\\Case.dll.partial"));
    EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), "old");
  }
}

TEST(ReleaseRun, ChangedStoredReleaseFailsItsSignature) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  std::string stored = ReadBytes(s.temp + L"\\update.json");
  const size_t at = stored.find("new.dll");
  ASSERT_NE(at, std::string::npos);
  stored.replace(at, 7, "nex.dll");
  WriteBytes(s.temp + L"\\update.json", stored);
  const RunResult run = s.Run(L"/step:prepare");
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::BadSignature));
  EXPECT_EQ(run.output, "INVALID Update SIGNATURE in update.json!!!\r\n");
}

TEST(ReleaseRun, GetWithoutAnswerKeepsTheStoredDocuments) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  const std::string stored = ReadBytes(s.temp + L"\\update.json");
  // The server now answers with an empty body: the get step fails and stores nothing.
  ASSERT_TRUE(release_testing::PublishBytes(s.software, ""));
  const RunResult get = s.Run(L"/channel:stable /step:get");
  EXPECT_EQ(get.exitCode, ResultOf(ExitCode::FetchFailed));
  EXPECT_EQ(get.output, "");
  EXPECT_EQ(ReadBytes(s.temp + L"\\update.json"), stored);
  // A fresh temp folder gets no update.json from nothing.
  RunFolders t;
  ASSERT_TRUE(release_testing::PublishBytes(t.software, ""));
  EXPECT_EQ(t.Run(L"/channel:stable /step:get").exitCode, ResultOf(ExitCode::FetchFailed));
  EXPECT_FALSE(Exists(t.temp + L"\\update.json"));
  // Without a step the run goes on without release and ends in the release step.
  EXPECT_EQ(t.Run(L"/channel:stable").exitCode, ResultOf(ExitCode::FilesNotSecured));
}

TEST(ReleaseRun, DownloadWithOtherBytesIsRefused) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"altered"));
  const RunResult run = s.Run(L"/channel:stable");
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::BadDownload));
  EXPECT_EQ(run.output, "Downloading\r\n\tDownloading: Case.dll ... BAD!!!\r\n");
  EXPECT_FALSE(Exists(s.temp + L"\\Case.dll"));
  EXPECT_FALSE(Exists(s.install + L"\\Case.dll"));
}

TEST(ReleaseRun, DownloadThatCannotBeWrittenFails) {
  // A folder where the download goes: the bytes arrive and match, but cannot be stored.
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  CreateDirectoryW(s.temp.c_str(), nullptr);
  CreateDirectoryW((s.temp + L"\\Case.dll").c_str(), nullptr);
  const RunResult run = s.Run(L"/channel:stable /step:prepare");
  // A prepare step needs update.json; fetch it first.
  ASSERT_EQ(run.exitCode, ResultOf(ExitCode::NoDocument));
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  const RunResult prepare = s.Run(L"/step:prepare");
  EXPECT_EQ(prepare.exitCode, ResultOf(ExitCode::FetchFailed));
  EXPECT_EQ(prepare.output, "Downloading\r\n\tDownloading: Case.dll ... FAILED\r\n");
}

TEST(ReleaseRun, PathsThatLeaveTheFolderRefuseTheRelease) {
  const std::vector<std::string> paths = Lines(ReadBytes(release_testing::AnswersFolder() + L"\\confine-paths.txt"));
  ASSERT_FALSE(paths.empty());
  for (size_t n = 0; n < paths.size(); ++n) {
    SCOPED_TRACE(paths[n]);
    RunFolders s;
    ASSERT_TRUE(Publish(s.software, L"confine-" + std::to_wstring(n)));
    const RunResult run = s.Run(L"/channel:stable");
    EXPECT_EQ(run.exitCode, ResultOf(ExitCode::BadSignature));
    EXPECT_EQ(run.output, "INVALID Update SIGNATURE in update.json!!!\r\n");
    // Not even the harmless file beside it is fetched or installed, and nothing escaped.
    EXPECT_FALSE(Exists(s.temp + L"\\ok.dll"));
    EXPECT_FALSE(Exists(s.install + L"\\ok.dll"));
    EXPECT_FALSE(Exists(s.scratch / L"escape.dll"));
    EXPECT_FALSE(Exists(L"C:\\escape.dll"));
    EXPECT_FALSE(Exists(s.install + L"\\sub\\escape.dll"));
    EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\ok.dll"));
  }
}

// What ApplyFiles is given: a folder of downloads a.dll and b.dll holding "<prefix><name>",
// an empty target folder, and the list that installs both (state 2: downloaded and checked).
struct ApplyFolders {
  std::wstring from;
  std::wstring target;
  freshen::SFileMap files;

  // One more download of the list, in a folder of its own when the name has one.
  void Add(const std::wstring& name, const std::string& bytes) {
    freshen::SFile file;
    file.path = name;
    file.hash = freshen::HexDigest(freshen::HashBytes(bytes));
    file.state = freshen::FileState::Downloaded;
    files[name] = file;
    const size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos) CreateDirectoryW((from + L"\\" + name.substr(0, slash)).c_str(), nullptr);
    WriteBytes(from + L"\\" + name, bytes);
  }
};

ApplyFolders MakeApplyFolders(const ScratchFolder& scratch, const std::string& prefix) {
  ApplyFolders made{scratch / L"from", scratch / L"target", {}};
  CreateDirectoryW(made.from.c_str(), nullptr);
  CreateDirectoryW(made.target.c_str(), nullptr);
  for (const std::wstring& name : {std::wstring(L"a.dll"), std::wstring(L"b.dll")}) {
    made.Add(name, prefix + release_testing::Narrow(name));
  }
  return made;
}

// What a call printed: the standard output goes to a file of the scratch folder meanwhile.
template <typename Call>
std::string PrintedBy(const ScratchFolder& scratch, Call call) {
  const std::wstring path = scratch / L"printed.txt";
  {
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_NE(file.Get(), INVALID_HANDLE_VALUE);
    const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file.Get());
    call();
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
  }
  return ReadBytes(path);
}

TEST(ReleaseApply, StagedCopyThatDiffersFromTheDownloadIsRefused) {
  // The download in the temp folder changed after its check: its copy in the secure folder
  // fails the second check and nothing is installed.
  ScratchFolder scratch;
  auto [from, target, files] = MakeApplyFolders(scratch, "bytes of ");
  WriteBytes(from + L"\\b.dll", "tampered");
  EXPECT_EQ(freshen::ApplyFiles(target, from, files), ResultOf(ExitCode::FilesNotSecured));
  EXPECT_FALSE(Exists(target + L"\\a.dll"));
  EXPECT_FALSE(Exists(target + L"\\b.dll"));
  EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\b.dll"));

  // Intact, both are installed into subfolders made on the way.
  WriteBytes(from + L"\\b.dll", "bytes of b.dll");
  files[L"b.dll"].state = freshen::FileState::Downloaded;
  EXPECT_EQ(freshen::ApplyFiles(target, from, files), 2);
  EXPECT_EQ(ReadBytes(target + L"\\b.dll"), "bytes of b.dll");
  EXPECT_FALSE(Exists(freshen::SecureFolder() + L"\\b.dll"));  // moved, not copied
}

TEST(ReleaseApply, AFileThatCannotBeReplacedLeavesEveryFileAsItWas) {
  // Regression: the held file printed " FAILED", the others were installed and the count was
  // positive, leaving a platform half old, half new.
  ScratchFolder scratch;
  ApplyFolders made = MakeApplyFolders(scratch, "new ");
  made.Add(L"new\\deep\\n.dll", "new n.dll");
  made.Add(L"z.dll", "new z.dll");
  WriteBytes(made.target + L"\\a.dll", "old a");
  WriteBytes(made.target + L"\\z.dll", "old z");
  const auto before = release_testing::Tree(made.target);
  int result = 0;
  {
    // z.dll, installed last, is held open without delete sharing: it cannot be replaced.
    UniqueFile held(CreateFileW((made.target + L"\\z.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    const std::string printed =
        PrintedBy(scratch, [&] { result = freshen::ApplyFiles(made.target, made.from, made.files); });
    EXPECT_EQ(printed,
              "Applying updates\r\n"
              "\tInstalling: a.dll ... done\r\n"
              "\tInstalling: b.dll ... done\r\n"
              "\tInstalling: new\\deep\\n.dll ... done\r\n"
              "\tInstalling: z.dll ... FAILED\r\n"
              "Failed to install update files - previous files restored\r\n");
  }
  EXPECT_EQ(result, ResultOf(ExitCode::ApplyFailed));
  // a.dll is the old one again; b.dll and the folders made for n.dll are gone; nothing kept.
  EXPECT_EQ(release_testing::Tree(made.target), before);

  // Nothing holds z.dll any more: all four are installed.
  EXPECT_EQ(freshen::ApplyFiles(made.target, made.from, made.files), 4);
  EXPECT_EQ(ReadBytes(made.target + L"\\a.dll"), "new a.dll");
  EXPECT_EQ(ReadBytes(made.target + L"\\new\\deep\\n.dll"), "new n.dll");
  EXPECT_EQ(ReadBytes(made.target + L"\\z.dll"), "new z.dll");
  EXPECT_FALSE(Exists(freshen::ApplyFolderOf(made.target)));
}

// Freshen.exe in a program folder of its own beside the stand-in DrvCtl.exe and Portal.exe,
// which log their calls to calls.log there.
struct ProgramFolder {
  std::wstring folder;
  explicit ProgramFolder(const std::wstring& path) : folder(path) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring standins = freshen_testing::BuildFolder() + L"\\bin\\standins\\";
    CopyFileW(FreshenExe().c_str(), (folder + L"\\Freshen.exe").c_str(), FALSE);
    CopyFileW((standins + L"DrvCtl.exe").c_str(), (folder + L"\\DrvCtl.exe").c_str(), FALSE);
    CopyFileW((standins + L"Portal.exe").c_str(), (folder + L"\\Portal.exe").c_str(), FALSE);
  }
  RunResult Run(const RunFolders& s, const std::wstring& arguments, const std::wstring& workingFolder = {}) const {
    return RunCaptured(L"\"" + folder + L"\\Freshen.exe\" update " + s.software + L" " + arguments + L" /path:" +
                           s.install + L" /temp:" + s.temp + L" /embedded",
                       60000, workingFolder);
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls = Lines(ReadBytes(folder + L"\\calls.log"));
    DeleteFileW((folder + L"\\calls.log").c_str());
    return calls;
  }
};

const std::string kStopLines =
    "DrvCtl.exe scandll_silent\r\nDrvCtl.exe stop ClstSvc\r\nDrvCtl.exe stop ClstDrv\r\nDrvCtl.exe stop ClstDrv\r\n";
const std::vector<std::string> kStopCalls = {"DrvCtl.exe scandll_silent", "DrvCtl.exe stop ClstSvc",
                                             "DrvCtl.exe stop ClstDrv", "DrvCtl.exe stop ClstDrv"};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReleaseRun, RestartStopsTheServiceBeforeTheApplyAndStartsItAfter) {
  RunFolders s;
  const ProgramFolder program(s.scratch / L"program");
  ASSERT_TRUE(Publish(s.software, L"basic"));
  const std::vector<std::wstring> differing = Without(kBasicFiles, L"same.dll");
  WriteBytes(s.install + L"\\same.dll", ReleaseFile(L"basic", L"same.dll"));

  const RunResult run = program.Run(s, L"/channel:stable /restart /open:agent");
  EXPECT_EQ(run.exitCode, 10);
  EXPECT_EQ(run.output, kStopLines + DownloadLines(differing) + InstallLines(differing) +
                            "DrvCtl.exe start ClstSvc\r\nDrvCtl.exe open_agent:agent\r\n");
  EXPECT_EQ(program.Calls(), Concat(kStopCalls, {"DrvCtl.exe start ClstSvc", "Portal.exe open_agent:agent"}));

  // The steps before the apply never stop the service.
  ASSERT_EQ(program.Run(s, L"/channel:stable /step:get /restart").exitCode, 0);
  EXPECT_EQ(program.Run(s, L"/step:scan /scope:full /restart").exitCode, 0);
  EXPECT_EQ(program.Calls(), std::vector<std::string>{});
}

TEST(ReleaseRun, RestartStartsTheServiceAgainAfterAnApplyThatInstalledNothingOrFailed) {
  struct Case {
    const wchar_t* answer;
    long exitCode;
    std::string middle;
  };
  const Case cases[] = {
      {L"only-freshen", 0, DownloadLines({L"Freshen.exe"}) + "Applying updates\r\n"},
      {L"altered", ResultOf(ExitCode::BadDownload), "Downloading\r\n\tDownloading: Case.dll ... BAD!!!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(release_testing::Narrow(c.answer));
    RunFolders s;
    const ProgramFolder program(s.scratch / L"program");
    ASSERT_TRUE(Publish(s.software, c.answer));
    const RunResult run = program.Run(s, L"/channel:stable /restart");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, kStopLines + c.middle + "DrvCtl.exe start ClstSvc\r\n");
    EXPECT_EQ(program.Calls(), Concat(kStopCalls, {"DrvCtl.exe start ClstSvc"}));
  }
}

// The lines an apply of the basic release prints up to the file that fails, then the failure.
std::string FailedInstallLines(const std::vector<std::wstring>& files, const std::wstring& failing) {
  std::string text = "Applying updates\r\n";
  for (const std::wstring& file : files) {
    if (file == L"Freshen.exe") continue;
    text += "\tInstalling: " + release_testing::Narrow(file) + " ...";
    if (file == failing) return text + " FAILED\r\nFailed to install update files - previous files restored\r\n";
    text += " done\r\n";
  }
  return text;
}

TEST(ReleaseRun, AnApplyThatCannotReplaceAFileChangesNothingAndCanBeTriedAgain) {
  // Regression: a file held by a program was reported " FAILED", the others were installed,
  // update.json was deleted and the run ended with a positive count; a retry then found no
  // pending update.
  RunFolders s;
  const ProgramFolder program(s.scratch / L"program");
  ASSERT_TRUE(Publish(s.software, L"basic"));
  s.InstallOldFiles();
  const auto before = release_testing::Tree(s.install);
  const std::vector<std::wstring> differing = Without(kBasicFiles, L"same.dll");
  ASSERT_EQ(program.Run(s, L"/channel:stable /step:get").exitCode, 0);
  {
    UniqueFile held(CreateFileW((s.install + L"\\changed.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    const RunResult run = program.Run(s, L"/step:apply /restart");
    EXPECT_EQ(run.exitCode, ResultOf(ExitCode::ApplyFailed));
    EXPECT_EQ(run.output, kStopLines + DownloadLines(differing) + FailedInstallLines(differing, L"changed.dll") +
                              "DrvCtl.exe start ClstSvc\r\n");
    // The service that /restart stopped runs again.
    EXPECT_EQ(program.Calls(), Concat(kStopCalls, {"DrvCtl.exe start ClstSvc"}));
  }
  EXPECT_EQ(release_testing::Tree(s.install), before);
  EXPECT_TRUE(Exists(s.temp + L"\\update.json"));

  const RunResult retry = program.Run(s, L"/step:apply");
  EXPECT_EQ(retry.exitCode, 10);
  EXPECT_EQ(retry.output, "Downloading\r\n" + InstallLines(differing));
  EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), ReleaseFile(L"basic", L"changed.dll"));
  EXPECT_FALSE(Exists(s.temp + L"\\update.json"));
  EXPECT_FALSE(Exists(freshen::ApplyFolderOf(s.install)));
}

// Freshen.exe built to end itself or pause after so many file moves of its apply, and to wait
// for the run lock as long as FRESHEN_TEST_LOCK_WAIT_MS says (freshen_crash_hook.cpp).
std::wstring TestBuildExe() { return freshen_testing::BuildFolder() + L"\\tests\\freshen-crash-after-moves.exe"; }

RunResult RunTestBuild(const RunFolders& s, const std::wstring& arguments, unsigned long timeoutMs = 60000) {
  return RunCaptured(L"\"" + TestBuildExe() + L"\" update " + s.software + L" " + arguments + L" /path:" + s.install +
                         L" /temp:" + s.temp + L" /embedded",
                     timeoutMs);
}

// Every file of the basic release that an apply installs holds the release's bytes.
bool AllNew(const RunFolders& s) {
  for (const std::wstring& file : kBasicFiles) {
    if (file == L"Freshen.exe") continue;
    if (ReadBytes(s.install + L"\\" + file) != ReleaseFile(L"basic", file)) return false;
  }
  return true;
}

TEST(ReleaseRun, TwoRunsAtOnceLeaveEveryFileNewOrEveryFileOld) {
  // Regression: scans started while an apply was moving files "restored" the live apply; the
  // apply then installed over the restored files, and the platform was left part new, part
  // old, part gone, with exit codes that said otherwise.
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  s.InstallOldFiles();
  const auto before = release_testing::Tree(s.install);
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);

  const std::wstring events = UniqueName(L"FreshenPause");
  const UniqueHandle paused(CreateEventW(nullptr, TRUE, FALSE, (events + L"-paused").c_str()));
  const UniqueHandle resume(CreateEventW(nullptr, TRUE, FALSE, (events + L"-resume").c_str()));
  ASSERT_TRUE(paused && resume);
  SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_AFTER_MOVES", L"1");
  SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_EVENTS", events.c_str());
  RunResult apply;
  std::thread applying([&] { apply = RunTestBuild(s, L"/step:apply", 180000); });
  const bool halfWay = WaitForSingleObject(paused.Get(), 60000) == WAIT_OBJECT_0;
  SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_AFTER_MOVES", nullptr);
  SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_EVENTS", nullptr);

  // Scans started while the apply is half way (its first file kept aside, not yet replaced).
  RunResult scans[2];
  std::atomic<int> scansDone = 0;
  std::vector<std::thread> scanning;
  if (halfWay) {
    for (RunResult& scan : scans) {
      scanning.emplace_back([&] {
        scan = s.Run(L"/step:scan");
        ++scansDone;
      });
    }
    // Time enough for them to do harm, if they could.
    for (int i = 0; i < 100 && scansDone < 2; ++i) Sleep(100);
  }
  SetEvent(resume.Get());
  applying.join();
  for (std::thread& scan : scanning) scan.join();
  ASSERT_TRUE(halfWay) << apply.output;

  const bool allNew = AllNew(s);
  const bool allOld = release_testing::Tree(s.install) == before;
  EXPECT_TRUE(allNew || allOld);
  // Each run tells what it did: the apply installed its ten files (or failed and put every
  // file back), and each scan counts what differs from the release in what it found.
  EXPECT_EQ(apply.exitCode, allNew ? 10 : ResultOf(ExitCode::ApplyFailed)) << apply.output;
  for (const RunResult& scan : scans) {
    EXPECT_EQ(scan.output, "");
    EXPECT_EQ(scan.exitCode, allNew ? 1 : 11);  // Freshen.exe is never installed
  }
  EXPECT_FALSE(Exists(freshen::ApplyFolderOf(s.install)));
}

TEST(ReleaseRun, ARunThatCannotHaveTheLockEndsWithoutTouchingThePlatform) {
  // Regression: a second run went to work beside the first, whatever the first was doing.
  struct Case {
    const char* why;
    bool fileInTheWay;        // a folder stands at the lock file's name
    const wchar_t* waitMs;    // the test build's wait for the lock
    std::string output;
  };
  const Case cases[] = {
      {"another run holds the lock for the whole wait", false, L"1500",
       "Another update is still running - nothing was changed, try again later\r\n"},
      {"the lock file cannot be made or opened: the run ends at once", true, L"600000",
       "Failed to take the update lock - nothing was changed\r\n"},
  };
  const std::wstring lockFile = freshen::RunLockFilePath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RunFolders s;
    ASSERT_TRUE(Publish(s.software, L"basic"));
    s.InstallOldFiles();
    const auto before = release_testing::Tree(s.install);
    ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
    {
      // Only SYSTEM and the Administrators can put anything in the Windows folder, so the
      // folder stands for a fault of the machine, not for another user's doing.
      if (c.fileInTheWay) {
        DeleteFileW(lockFile.c_str());
        ASSERT_TRUE(CreateDirectoryW(lockFile.c_str(), nullptr));
      }
      const freshen::HeldRunLock held = c.fileInTheWay
                                            ? freshen::HeldRunLock{}
                                            : freshen::TakeRunLock(freshen::kRunLockName, lockFile, 0);
      ASSERT_TRUE(c.fileInTheWay || held.state == freshen::RunLockState::Taken);
      SetEnvironmentVariableW(L"FRESHEN_TEST_LOCK_WAIT_MS", c.waitMs);
      const RunResult run = RunTestBuild(s, L"/step:apply", 120000);
      SetEnvironmentVariableW(L"FRESHEN_TEST_LOCK_WAIT_MS", nullptr);
      if (c.fileInTheWay) RemoveDirectoryW(lockFile.c_str());
      EXPECT_EQ(run.output, c.output);
      EXPECT_EQ(run.exitCode, ResultOf(ExitCode::RunLockNotTaken));
    }
    EXPECT_EQ(release_testing::Tree(s.install), before);
    EXPECT_FALSE(Exists(freshen::ApplyFolderOf(s.install)));
    // The stored document stays for the next try, which finds the lock free.
    EXPECT_TRUE(Exists(s.temp + L"\\update.json"));
    const RunResult retry = s.Run(L"/step:apply");
    EXPECT_EQ(retry.exitCode, 10) << retry.output;
    EXPECT_TRUE(AllNew(s));
  }
}

// A symbolic link in the global namespace, as any user may make one: `name` leads to `target`.
// Held while the handle is.
HANDLE GlobalLink(const std::wstring& name, const std::wstring& target) {
  using CreateLink = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PUNICODE_STRING);
  const auto create = reinterpret_cast<CreateLink>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateSymbolicLinkObject")));
  if (!create) return nullptr;
  std::wstring linkName = L"\\BaseNamedObjects\\" + name;
  std::wstring targetName = L"\\BaseNamedObjects\\" + target;
  UNICODE_STRING linkText = {static_cast<USHORT>(linkName.size() * sizeof(wchar_t)),
                             static_cast<USHORT>(linkName.size() * sizeof(wchar_t)), linkName.data()};
  UNICODE_STRING targetText = {static_cast<USHORT>(targetName.size() * sizeof(wchar_t)),
                               static_cast<USHORT>(targetName.size() * sizeof(wchar_t)), targetName.data()};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &linkText, 0, nullptr, nullptr);
  HANDLE link = nullptr;
  constexpr ACCESS_MASK kLinkAllAccess = 0xF0001;
  if (!NT_SUCCESS(create(&link, kLinkAllAccess, &attributes, &targetText))) return nullptr;
  SetLastError(ERROR_SUCCESS);
  return link;
}

TEST(ReleaseRun, AnObjectSomebodyElseMadeAtTheLocksNameNeverStopsAnUpdate) {
  // Regression: anybody may create objects in the global namespace; an object of the lock's
  // name made first and held, or made with a list that shuts the runs out, ended every run
  // with "Failed to take the update lock" (-16).
  struct Case {
    const char* why;
    const wchar_t* descriptor;  // the squatter's access list; null: an event, not a mutex
    bool throughLink;           // the name is a link to that mutex, made under another name
  };
  const Case cases[] = {
      {"a mutex that admits everybody, held by its maker", L"D:(A;;GA;;;WD)", false},
      {"a mutex that shuts everybody out", L"D:P", false},
      {"an event of the lock's name", nullptr, false},
      {"regression: a link at the lock's name to another program's mutex, owned by the Administrators and held, "
       "kept every run waiting",
       L"O:BAD:(A;;GA;;;WD)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RunFolders s;
    ASSERT_TRUE(Publish(s.software, L"basic"));
    s.InstallOldFiles();
    ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);

    PSECURITY_DESCRIPTOR raw = nullptr;
    if (c.descriptor) {
      ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.descriptor, SDDL_REVISION_1, &raw, nullptr));
    }
    const owners::UniqueLocalMemory descriptor(raw);
    SECURITY_ATTRIBUTES squatting = {sizeof squatting, raw, FALSE};
    const std::wstring otherName = UniqueName(L"OtherProgramsMutex");
    const UniqueHandle other(c.throughLink ? CreateMutexW(&squatting, TRUE, (L"Global\\" + otherName).c_str()) : nullptr);
    ASSERT_TRUE(!c.throughLink || other);
    const UniqueHandle squat(c.throughLink ? GlobalLink(std::wstring(freshen::kRunLockName).substr(7), otherName)
                             : c.descriptor ? CreateMutexW(&squatting, TRUE, freshen::kRunLockName)
                                            : CreateEventW(nullptr, TRUE, FALSE, freshen::kRunLockName));
    ASSERT_TRUE(squat);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // Two real runs still keep apart while the name is squatted: an apply paused half way,
    // and a scan started meanwhile that gives up after its (short) wait.
    const std::wstring events = UniqueName(L"FreshenPause");
    const UniqueHandle paused(CreateEventW(nullptr, TRUE, FALSE, (events + L"-paused").c_str()));
    const UniqueHandle resume(CreateEventW(nullptr, TRUE, FALSE, (events + L"-resume").c_str()));
    ASSERT_TRUE(paused && resume);
    SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_AFTER_MOVES", L"1");
    SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_EVENTS", events.c_str());
    // A wait shorter than the pause's, so that an apply the squatter stops tells why.
    SetEnvironmentVariableW(L"FRESHEN_TEST_LOCK_WAIT_MS", L"20000");
    RunResult apply;
    std::thread applying([&] { apply = RunTestBuild(s, L"/step:apply", 180000); });
    const bool halfWay = WaitForSingleObject(paused.Get(), 60000) == WAIT_OBJECT_0;
    SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_AFTER_MOVES", nullptr);
    SetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_EVENTS", nullptr);
    RunResult scan;
    if (halfWay) {
      SetEnvironmentVariableW(L"FRESHEN_TEST_LOCK_WAIT_MS", L"1500");
      scan = RunTestBuild(s, L"/step:scan");
    }
    SetEnvironmentVariableW(L"FRESHEN_TEST_LOCK_WAIT_MS", nullptr);
    SetEvent(resume.Get());
    applying.join();
    EXPECT_TRUE(halfWay) << apply.output;
    EXPECT_EQ(scan.output, "Another update is still running - nothing was changed, try again later\r\n");
    EXPECT_EQ(scan.exitCode, ResultOf(ExitCode::RunLockNotTaken));
    EXPECT_EQ(apply.exitCode, 10) << apply.output;
    EXPECT_TRUE(AllNew(s));
    EXPECT_FALSE(Exists(freshen::ApplyFolderOf(s.install)));
  }
}

TEST(ReleaseRun, ARunWaitsForTheLockAndWorksOnceItIsFree) {
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  s.InstallOldFiles();
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  std::atomic<bool> done = false;
  RunResult scan;
  std::thread scanning;
  {
    const freshen::HeldRunLock held = freshen::TakeRunLock(freshen::kRunLockName, freshen::RunLockFilePath(), 0);
    ASSERT_EQ(held.state, freshen::RunLockState::Taken);
    scanning = std::thread([&] {
      scan = s.Run(L"/step:scan");
      done = true;
    });
    Sleep(3000);
    EXPECT_FALSE(done);  // still waiting
  }  // the lock is let go here
  scanning.join();
  EXPECT_EQ(scan.output, "");
  EXPECT_EQ(scan.exitCode, 11);
}

TEST(ReleaseRun, AJournalThatCannotBeReadIsKeptAsideAndTheRunGoesOn) {
  // Regression: a journal that could not be read ended this run and every later one with -9
  // ("Failed to restore the previous files of an unfinished update").
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  s.InstallOldFiles();
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  const std::wstring applyFolder = freshen::ApplyFolderOf(s.install);
  ASSERT_TRUE(freshen::EnsureSecureFolder(applyFolder));
  ASSERT_TRUE(WriteBytes(applyFolder + L"\\journal.json", R"({"entries":[{"target":"changed.dll","aside)"));

  const RunResult scan = s.Run(L"/step:scan");
  const std::string head = "The journal of an unfinished update could not be read - kept as " +
                           release_testing::Narrow(applyFolder) + "\\journal.corrupt-";
  EXPECT_EQ(scan.output.substr(0, head.size()), head) << scan.output;
  EXPECT_NE(scan.output.find(", the installed files are compared afresh\r\n"), std::string::npos) << scan.output;
  EXPECT_EQ(scan.exitCode, 11);
  EXPECT_FALSE(Exists(applyFolder + L"\\journal.json"));

  const RunResult apply = s.Run(L"/step:apply");
  EXPECT_EQ(apply.exitCode, 10) << apply.output;
  EXPECT_TRUE(AllNew(s));
  // The unreadable journal stays for whoever looks into it; nothing else of the apply does.
  std::vector<std::wstring> left;
  for (const auto& [path, bytes] : release_testing::Tree(applyFolder)) left.push_back(path);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(L"journal.corrupt-", 0), 0u);
}

TEST(ReleaseRun, StoredDocumentsReplaceALinkAtTheirNameNeverWriteThroughIt) {
  // Regression: update.json was opened and overwritten through whatever link lay at its name,
  // so a run wrote the release over a file of the link's choosing.
  RunFolders s;
  ASSERT_TRUE(Publish(s.software, L"basic"));
  CreateDirectoryW(s.temp.c_str(), nullptr);
  const std::wstring elsewhere = s.scratch / L"elsewhere.txt";
  ASSERT_TRUE(WriteBytes(elsewhere, "not the run's"));
  ASSERT_TRUE(testing_support::MakeUnixLink(elsewhere, s.temp + L"\\update.json"));
  ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);
  EXPECT_EQ(ReadBytes(elsewhere), "not the run's");
  const std::optional<freshen::JsonValue> stored = freshen::ParseJson(ReadBytes(s.temp + L"\\update.json"));
  ASSERT_TRUE(stored && freshen::ReadRelease(*stored));
  EXPECT_FALSE(Exists(s.temp + L"\\update.json.new"));
  // The next step reads what was stored.
  EXPECT_EQ(s.Run(L"/step:scan").exitCode, 12);
}

TEST(ReleaseRun, AnApplyEndedBetweenTwoMovesIsUndoneByTheNextRun) {
  // Freshen.exe built to end itself after so many file moves of its apply, with nothing
  // cleaned up. The basic release over the old files makes twelve moves: case.dll and
  // changed.dll are each kept aside and replaced (two moves), the eight added files one each.
  const std::wstring crashing = TestBuildExe();
  struct Case {
    const char* why;
    const wchar_t* moves;
  };
  const Case cases[] = {
      {"the first file kept aside, its new copy not yet in place", L"1"},
      {"the first file replaced", L"2"},
      {"in the middle, among the added files", L"7"},
      {"every file moved (the last into new folders), the apply not yet done", L"12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RunFolders s;
    ASSERT_TRUE(Publish(s.software, L"basic"));
    s.InstallOldFiles();
    const auto before = release_testing::Tree(s.install);
    ASSERT_EQ(s.Run(L"/channel:stable /step:get").exitCode, 0);

    SetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", c.moves);
    const RunResult ended = RunCaptured(L"\"" + crashing + L"\" update " + s.software + L" /step:apply /path:" +
                                        s.install + L" /temp:" + s.temp + L" /embedded");
    SetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", nullptr);
    ASSERT_EQ(ended.exitCode, 99) << ended.output;
    EXPECT_NE(release_testing::Tree(s.install), before);  // really half way

    // The next run, whatever its step, first puts the platform back as it was.
    const RunResult scan = s.Run(L"/step:scan");
    EXPECT_EQ(scan.output, "Restored the previous files of an unfinished update\r\n");
    EXPECT_EQ(scan.exitCode, 11);
    EXPECT_EQ(release_testing::Tree(s.install), before);

    const RunResult apply = s.Run(L"/step:apply");
    EXPECT_EQ(apply.exitCode, 10) << apply.output;
    EXPECT_EQ(ReadBytes(s.install + L"\\changed.dll"), ReleaseFile(L"basic", L"changed.dll"));
    EXPECT_FALSE(Exists(freshen::ApplyFolderOf(s.install)));
  }
}

TEST(ReleaseRun, PlatformProgramsRunInTheSystemFolderNeverInTheUtilitysOwn) {
  // Regression: DrvCtl.exe and Portal.exe ran in the folder the utility was started in, which
  // may be one an ordinary user writes to: a program working there finds that user's programs
  // and libraries before the system's.
  RunFolders s;
  const ProgramFolder program(s.scratch / L"program");
  ASSERT_TRUE(WriteBytes(program.folder + L"\\working-folders.log", ""));  // the stand-ins then note theirs
  // A folder someone else controls, holding programs of the same names (the stand-ins, which
  // would note a call in calls.log there).
  const std::wstring planted = s.scratch / L"planted";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  const std::wstring standins = freshen_testing::BuildFolder() + L"\\bin\\standins\\";
  for (const wchar_t* name : {L"DrvCtl.exe", L"Portal.exe"}) {
    ASSERT_TRUE(CopyFileW((standins + name).c_str(), (planted + L"\\" + name).c_str(), FALSE));
  }

  ASSERT_TRUE(Publish(s.software, L"only-freshen"));
  RunResult run = program.Run(s, L"/channel:stable /restart", planted);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kStopLines + DownloadLines({L"Freshen.exe"}) + "Applying updates\r\nDrvCtl.exe start ClstSvc\r\n");
  run = program.Run(s, L"/channel:stable /step:get /open:agent", planted);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "DrvCtl.exe open_agent:agent\r\n");  // the line Portal.exe's run has always printed
  EXPECT_EQ(program.Calls(), Concat(kStopCalls, {"DrvCtl.exe start ClstSvc", "Portal.exe open_agent:agent"}));

  const std::string system = release_testing::Narrow(freshen::SystemFolder());
  ASSERT_FALSE(system.empty());
  std::vector<std::string> expected(5, "DrvCtl.exe " + system);
  expected.push_back("Portal.exe " + system);
  EXPECT_EQ(Lines(ReadBytes(program.folder + L"\\working-folders.log")), expected);
  EXPECT_FALSE(Exists(planted + L"\\calls.log")) << "a program planted in the working folder ran";
}

TEST(ReleaseRun, OpenValueReachesPortalAsOneArgument) {
  RunFolders s;
  const ProgramFolder program(s.scratch / L"program");
  ASSERT_TRUE(Publish(s.software, L"basic"));
  // The value holds a quote and a blank: it must not become a second argument of Portal.exe.
  const RunResult run = program.Run(s, L"/channel:stable /step:get \"/open:my agent\\\" /box:x\"");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "DrvCtl.exe \"open_agent:my agent\\\" /box:x\"\r\n");
  EXPECT_EQ(program.Calls(), std::vector<std::string>{"Portal.exe \"open_agent:my agent\\\" /box:x\""});
}

}  // namespace
