// Whole runs of Freshen.exe with addons, against answers published on the test update server:
// "modify" with its printed lines and exit codes, the default addons of "install" runs, and
// the steps get and apply in separate runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "tests/updater/release_test_support.h"
#include "updater/addons/addon_platform.h"
#include "updater/exit_code.h"

using namespace shared;

using freshen::ExitCode;
using freshen::ResultOf;
using freshen_testing::AddonDownloadOutput;
using freshen_testing::AddonUpdateDownloadOutput;
using freshen_testing::FileAddonOutput;
using freshen_testing::RunResult;
using release_testing::Exists;
using release_testing::PublishBytes;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

const wchar_t kUninstallList[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The entries these tests make: the fixtures' installers, another product, and hand-made ones.
const wchar_t* const kEntries[] = {L"VelmoraFreshenRegistering", L"VelmoraFreshenSilent", L"VelmoraFreshenOtherProduct",
                                   L"VelmoraFreshenBareName"};

std::wstring EntryPath(const std::wstring& entry) { return L"HKEY_LOCAL_MACHINE\\" + (kUninstallList + entry); }

bool SetUninstallString(const std::wstring& entry, const std::wstring& command) {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kUninstallList + entry).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.Get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Where a copy of the test's marker program named NAME notes that it ran (its own TEMP).
std::wstring MarkerOf(const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name + L".ran";
}

std::wstring FixtureFolder() { return freshen_testing::BuildFolder() + L"\\tests\\updater-addons"; }

// Makes the server answer the "modify" query (software cloister-addons) with a prepared answer.
void PublishModifyAnswer(const std::wstring& answer) {
  const std::string bytes = ReadBytes(FixtureFolder() + L"\\answer-" + answer + L".json");
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(PublishBytes(L"cloister-addons", bytes, L"addons"));
}

class AddonRun : public testing::Test {
 protected:
  void SetUp() override {
    install_ = scratch_ / L"platform";
    temp_ = scratch_ / L"temp";
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\addons").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(freshen_testing::FreshenExe().c_str(), (install_ + L"\\ClstSvc.exe").c_str(), FALSE));
  }
  void TearDown() override {
    for (const wchar_t* entry : kEntries) RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kUninstallList + std::wstring(entry)).c_str());
  }
  RunResult Freshen(const std::wstring& arguments, const std::wstring& workingFolder = {},
                    const std::wstring& program = freshen_testing::FreshenExe()) {
    return freshen_testing::RunCaptured(L"\"" + program + L"\" " + arguments + L" /path:" + install_ +
                                            L" /temp:" + temp_ + L" /embedded",
                                        60000, workingFolder);
  }
  // The same with the standard streams on the null device; the exit code, or -1000. The
  // system's installer engine opens windows, and under Wine the first window of a prefix starts
  // its desktop process, which keeps the standard handles it was given: a pipe would not end.
  long FreshenQuietly(const std::wstring& arguments, const std::wstring& workingFolder) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const UniqueFile null(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = null.Get();
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + freshen_testing::FreshenExe() + L"\" " + arguments + L" /path:" + install_ + L" /temp:" + temp_ +
                        L" /embedded";
    if (!null || !CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, workingFolder.c_str(), &si, &pi)) {
      return -1000;
    }
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    if (WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.Get(), 1);
      return -1000;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    return static_cast<long>(code);
  }
  std::wstring Installed(const std::wstring& relative) const { return install_ + L"\\" + relative; }

  ScratchFolder scratch_;
  std::wstring install_, temp_;
};

TEST_F(AddonRun, ModifyInstallsAndRemovesAddons) {
  PublishModifyAnswer(L"modify");
  RunResult run = Freshen(L"modify /add:RootFiles,,Registering,");
  EXPECT_EQ(run.exitCode, 0);  // the last item's result: an installer addon that registered
  EXPECT_EQ(run.output, FileAddonOutput("RootFiles", {"rootaddon.dll", "rootaddon\\data.txt"}) +
                            AddonDownloadOutput("Registering", {"payload.txt", "setup.cmd"}));
  EXPECT_EQ(ReadBytes(Installed(L"rootaddon\\data.txt")), "root data");
  EXPECT_EQ(ReadBytes(Installed(L"VelmoraFreshenRegistering-payload.txt")), "installed by its own installer");
  EXPECT_TRUE(Exists(Installed(L"addons\\RootFiles.json")));
  EXPECT_TRUE(Exists(Installed(L"addons\\Registering.json")));
  EXPECT_FALSE(Exists(temp_ + L"\\addons.json"));  // no step: the document is not stored

  run = Freshen(L"modify /remove:rootfiles,Registering");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Removing addon rootfiles\r\nRemoving addon Registering\r\n");
  EXPECT_FALSE(Exists(Installed(L"rootaddon.dll")));
  EXPECT_FALSE(Exists(Installed(L"VelmoraFreshenRegistering-payload.txt")));
  EXPECT_FALSE(Exists(Installed(L"addons\\Registering.json")));
  EXPECT_TRUE(Exists(Installed(L"ClstSvc.exe")));
}

TEST_F(AddonRun, ModifyRunCodes) {
  struct Case {
    const char* why;
    const wchar_t* answer;
    const wchar_t* arguments;
    long exitCode;
    std::string output;
  };
  const Case cases[] = {
      {"no addon list", L"no-list", L"modify /add:RootFiles", ResultOf(ExitCode::NoDocument), "No addons found!\r\n"},
      {"a signature by another key", L"other-key", L"modify /add:SubFiles", ResultOf(ExitCode::BadSignature),
       "INVALID addons.json SIGNATURE !!!\r\n"},
      {"no such addon", L"modify", L"modify /add:Missing", ResultOf(ExitCode::AddonNotFound), "Addon Not Found\r\n"},
      {"not installed", L"modify", L"modify /remove:RootFiles", ResultOf(ExitCode::AddonNotFound), ""},
      {"an id that leaves the addons folder", L"modify", L"modify /add:..\\RootFiles", ResultOf(ExitCode::AddonNotFound), "Addon Not Found\r\n"},
      {"a removal that leaves the addons folder", L"modify", L"modify /remove:..\\victim", ResultOf(ExitCode::AddonNotFound), ""},
      {"not for this platform", L"modify", L"modify /add:Unavailable", ResultOf(ExitCode::AddonNotForPlatform),
       "Downloading addon Unavailable\r\nAddon is not available for this platform\r\n"},
      {"a file addon without installPath", L"modify", L"modify /add:NoPath", ResultOf(ExitCode::AddonNoInstallPath),
       "Downloading addon NoPath\r\nDownloading\r\n\tDownloading: nopath.txt ... done\r\nInstalling addon NoPath\r\n"},
      {"an installer that does not register", L"modify", L"modify /add:Silent", ResultOf(ExitCode::AddonInstallerFailed),
       "Downloading addon Silent\r\nDownloading\r\n\tDownloading: Setup.CMD ... done\r\nInstalling addon Silent\r\n"},
      {"a later step without addons.json", L"modify", L"modify /step:apply /add:RootFiles", ResultOf(ExitCode::NoDocument), "No addons found!\r\n"},
  };
  // A record beside the addons folder, which "..\victim" would name.
  ASSERT_TRUE(WriteBytes(Installed(L"victim.txt"), "keep me"));
  ASSERT_TRUE(WriteBytes(Installed(L"victim.json"), R"({"id":"victim","installPath":"\\","files":[{"path":"victim.txt","hash":"","url":""}]})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PublishModifyAnswer(c.answer);
    const RunResult run = Freshen(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.output);
  }
  EXPECT_EQ(ReadBytes(Installed(L"victim.txt")), "keep me");
  EXPECT_FALSE(Exists(Installed(L"addons\\Silent.json")));
}

TEST_F(AddonRun, AFileThatCannotBeDeletedEndsAModifyRun) {
  PublishModifyAnswer(L"modify");
  ASSERT_EQ(Freshen(L"modify /add:SubFiles").exitCode, 3);
  UniqueFile held(CreateFileW(Installed(L"plugins\\sub\\sub.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  const RunResult run = Freshen(L"modify /remove:SubFiles");
  held.Reset();
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::AddonFileNotDeleted));
  EXPECT_EQ(run.output, "Removing addon SubFiles\r\n");
  EXPECT_TRUE(Exists(Installed(L"addons\\SubFiles.json")));
}

TEST_F(AddonRun, InstallRunsAddTheDefaultAddons) {
  const std::string answer = ReadBytes(FixtureFolder() + L"\\answer-install.json");
  ASSERT_TRUE(PublishBytes(L"velmora-addon-test", answer));
  const RunResult run = Freshen(L"install velmora-addon-test /channel:stable");
  EXPECT_EQ(run.exitCode, 2) << run.output;  // the default addon's two files
  EXPECT_NE(run.output.find("\tInstalling: addon-test-core.txt ... done\r\n"
                            "Downloading addon rootfiles\r\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadBytes(Installed(L"addon-test-core.txt")), "the release's own file");
  EXPECT_EQ(ReadBytes(Installed(L"rootaddon.dll")), "root addon");
  EXPECT_TRUE(Exists(Installed(L"addons\\RootFiles.json")));
}

TEST_F(AddonRun, InstallRunsSkipADefaultAddonInTheRemoveList) {
  const std::string answer = ReadBytes(FixtureFolder() + L"\\answer-install.json");
  ASSERT_TRUE(PublishBytes(L"velmora-addon-test", answer));
  const RunResult run = Freshen(L"install velmora-addon-test /channel:stable /remove:rootfiles");
  EXPECT_EQ(run.exitCode, 0) << run.output;  // not installed: 0 outside a modify run
  EXPECT_EQ(run.output.find("Downloading addon"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Removing addon"), std::string::npos) << run.output;
  EXPECT_TRUE(Exists(Installed(L"addon-test-core.txt")));
  EXPECT_FALSE(Exists(Installed(L"rootaddon.dll")));
}

TEST_F(AddonRun, GetThenApplyInSeparateRuns) {
  PublishModifyAnswer(L"modify");
  RunResult run = Freshen(L"modify /step:get /add:SubFiles");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  const std::string stored = ReadBytes(temp_ + L"\\addons.json");
  EXPECT_EQ(stored.rfind("{\"list\":[", 0), 0u) << stored;

  run = Freshen(L"modify /step:prepare /add:SubFiles");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_TRUE(Exists(temp_ + L"\\SubFiles\\sub.dll"));
  EXPECT_FALSE(Exists(Installed(L"plugins\\sub\\sub.dll")));

  PublishModifyAnswer(L"no-list");  // the stored document is used, not the server
  run = Freshen(L"modify /step:apply /add:SubFiles");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output.find("\tDownloading:"), std::string::npos) << run.output;
  EXPECT_EQ(ReadBytes(Installed(L"plugins\\sub\\sub.dll")), "sub addon 1");
  EXPECT_FALSE(Exists(temp_ + L"\\addons.json"));
  EXPECT_FALSE(Exists(temp_ + L"\\SubFiles"));
}

// The step "apply" of an addon run from a stored addon document (TempFolder\addons.json) whose
// Registering addon is already downloaded: no server is asked.
void StoreRegisteringForApply(const std::wstring& temp, const std::wstring& document) {
  CreateDirectoryW(temp.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((FixtureFolder() + L"\\" + document).c_str(), (temp + L"\\addons.json").c_str(), FALSE));
  CreateDirectoryW((temp + L"\\Registering").c_str(), nullptr);
  for (const wchar_t* file : {L"setup.cmd", L"payload.txt"}) {
    const std::wstring served = freshen_testing::ServerRoot() + L"\\addon-fixtures\\Registering\\" + file;
    ASSERT_TRUE(CopyFileW(served.c_str(), (temp + L"\\Registering\\" + file).c_str(), FALSE));
  }
}

const char kRegisteringApplied[] = "Downloading addon Registering\r\nDownloading\r\nInstalling addon Registering\r\n";

// The step "apply" of a modify run from a stored addon document: SubFiles version 2 (sub.dll
// changed, new.txt added, lang\en.txt dropped, keep.txt the same).
void StoreSubFilesVersion2(const std::wstring& temp) {
  CreateDirectoryW(temp.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((FixtureFolder() + L"\\addons-v2.json").c_str(), (temp + L"\\addons.json").c_str(), FALSE));
}

const std::vector<std::string> kSubFilesVersion2 = {"keep.txt", "new.txt", "sub.dll"};

TEST_F(AddonRun, AnUpdateThatCannotReplaceAFileKeepsTheInstalledVersionAndCanBeTriedAgain) {
  // Regression: updating an installed file addon removed the installed version's files first;
  // a new file that could not be put in place then left the platform without the addon.
  PublishModifyAnswer(L"modify");
  ASSERT_EQ(Freshen(L"modify /add:SubFiles").exitCode, 3);
  const auto before = release_testing::Tree(install_);
  StoreSubFilesVersion2(temp_);
  {
    UniqueFile held(CreateFileW(Installed(L"plugins\\sub\\sub.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    const RunResult run = Freshen(L"modify /step:apply /add:SubFiles");
    EXPECT_EQ(run.exitCode, ResultOf(ExitCode::ApplyFailed));
    EXPECT_EQ(run.output, AddonUpdateDownloadOutput("SubFiles", kSubFilesVersion2) +
                              "Applying updates\r\n"
                              "\tInstalling: keep.txt ... done\r\n"
                              "\tInstalling: new.txt ... done\r\n"
                              "\tInstalling: sub.dll ... FAILED\r\n"
                              "Failed to install update files - previous files restored\r\n");
  }
  // The installed version whole, with its record; the document stays for another try.
  EXPECT_EQ(release_testing::Tree(install_), before);
  EXPECT_TRUE(Exists(temp_ + L"\\addons.json"));

  const RunResult retry = Freshen(L"modify /step:apply /add:SubFiles");
  EXPECT_EQ(retry.exitCode, 3);
  EXPECT_EQ(retry.output, "Downloading addon SubFiles\r\nDownloading\r\nUpdating addon SubFiles\r\n"
                          "Applying updates\r\n"
                          "\tInstalling: keep.txt ... done\r\n"
                          "\tInstalling: new.txt ... done\r\n"
                          "\tInstalling: sub.dll ... done\r\n");
  EXPECT_EQ(ReadBytes(Installed(L"plugins\\sub\\sub.dll")), "sub addon 2");
  EXPECT_EQ(ReadBytes(Installed(L"plugins\\sub\\new.txt")), "new in 2");
  EXPECT_FALSE(Exists(Installed(L"plugins\\sub\\lang\\en.txt")));
  EXPECT_NE(ReadBytes(Installed(L"addons\\SubFiles.json")).find("new.txt"), std::string::npos);
  EXPECT_FALSE(Exists(temp_ + L"\\addons.json"));
  EXPECT_FALSE(Exists(Installed(L"freshen-apply")));
}

TEST_F(AddonRun, AnUpdateEndedBetweenTwoMovesIsUndoneByTheNextRun) {
  // Freshen.exe built to end itself after so many file moves, with nothing cleaned up. The
  // update makes six: keep.txt kept aside and replaced, new.txt added, sub.dll kept aside and
  // replaced, and last lang\en.txt, which version 2 no longer has, kept aside.
  const std::wstring crashing = freshen_testing::BuildFolder() + L"\\tests\\freshen-crash-after-moves.exe";
  struct Case {
    const char* why;
    const wchar_t* moves;
  };
  const Case cases[] = {
      {"the first file kept aside, its new copy not yet in place", L"1"},
      {"a file added", L"3"},
      {"every new file in place, the dropped one still there", L"5"},
      {"every file moved, the update not yet done", L"6"},
  };
  PublishModifyAnswer(L"modify");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Freshen(L"modify /remove:SubFiles");
    ASSERT_EQ(Freshen(L"modify /add:SubFiles").exitCode, 3);
    const auto before = release_testing::Tree(install_);
    StoreSubFilesVersion2(temp_);

    SetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", c.moves);
    const RunResult ended = Freshen(L"modify /step:apply /add:SubFiles", {}, crashing);
    SetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", nullptr);
    ASSERT_EQ(ended.exitCode, 99) << ended.output;
    EXPECT_NE(release_testing::Tree(install_), before);  // really half way

    // The next run puts the installed version back whole, with its record.
    const RunResult next = Freshen(L"modify /step:scan");
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(next.output, "Restored the previous files of an unfinished update\r\n");
    EXPECT_EQ(release_testing::Tree(install_), before);

    // The update tried again completes.
    const RunResult retry = Freshen(L"modify /step:apply /add:SubFiles");
    EXPECT_EQ(retry.exitCode, 3) << retry.output;
    EXPECT_EQ(ReadBytes(Installed(L"plugins\\sub\\sub.dll")), "sub addon 2");
    EXPECT_FALSE(Exists(Installed(L"plugins\\sub\\lang\\en.txt")));
    EXPECT_NE(ReadBytes(Installed(L"addons\\SubFiles.json")).find("new.txt"), std::string::npos);
    EXPECT_FALSE(Exists(Installed(L"freshen-apply")));
  }

  // A crashed update that the retry itself finds is undone first, then done.
  Freshen(L"modify /remove:SubFiles");
  ASSERT_EQ(Freshen(L"modify /add:SubFiles").exitCode, 3);
  StoreSubFilesVersion2(temp_);
  SetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", L"4");
  ASSERT_EQ(Freshen(L"modify /step:apply /add:SubFiles", {}, crashing).exitCode, 99);
  SetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", nullptr);
  const RunResult retry = Freshen(L"modify /step:apply /add:SubFiles");
  EXPECT_EQ(retry.exitCode, 3);
  EXPECT_EQ(retry.output.rfind("Restored the previous files of an unfinished update\r\nDownloading addon SubFiles\r\n", 0), 0u)
      << retry.output;
  EXPECT_EQ(ReadBytes(Installed(L"plugins\\sub\\sub.dll")), "sub addon 2");
  EXPECT_FALSE(Exists(Installed(L"plugins\\sub\\lang\\en.txt")));
}

TEST_F(AddonRun, AnotherProductsUninstallEntryNeverRuns) {
  // Another product, installed before the addon: its uninstaller would leave a mark.
  const std::wstring marker = scratch_ / L"other-product-uninstalled.txt";
  ASSERT_TRUE(SetUninstallString(L"VelmoraFreshenOtherProduct", L"cmd.exe /c echo ran> \"" + marker + L"\""));
  // The signed Registering addon, its uninstallKey turned to that entry (and claimed as made
  // by its installer). Its installer runs, but the entry was there before it: no install.
  StoreRegisteringForApply(temp_, L"addons-other-entry.json");
  RunResult run = Freshen(L"modify /step:apply /add:Registering");
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::AddonInstallerFailed));
  EXPECT_EQ(run.output, kRegisteringApplied);
  EXPECT_TRUE(Exists(Installed(L"VelmoraFreshenRegistering-payload.txt")));  // it did run
  EXPECT_FALSE(Exists(Installed(L"addons\\Registering.json")));
  run = Freshen(L"modify /step:apply /remove:Registering");
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::AddonNotFound));
  EXPECT_EQ(run.output, "");

  // A record an earlier utility wrote for such a document, without the mark of an entry made
  // by the installer: the entry is left as it is, and so is the record.
  ASSERT_TRUE(WriteBytes(Installed(L"addons\\Registering.json"),
                         R"({"id":"Registering","installer":"setup.cmd","uninstallKey":"HKEY_LOCAL_MACHINE\\SOFTWARE\\)"
                         R"(Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraFreshenOtherProduct"})"));
  run = Freshen(L"modify /step:apply /remove:Registering");
  EXPECT_EQ(run.exitCode, ResultOf(ExitCode::AddonInstallerFailed));
  EXPECT_EQ(run.output, "Removing addon Registering\r\n");
  EXPECT_TRUE(Exists(Installed(L"addons\\Registering.json")));

  EXPECT_FALSE(Exists(marker));
  EXPECT_FALSE(freshen::QueryUninstallString(EntryPath(L"VelmoraFreshenOtherProduct")).empty());
}

TEST_F(AddonRun, ProgramsPlantedInTheWorkingFolderNeverRun) {
  // The utility started from a folder where someone put programs named as the system's own.
  const std::wstring planted = scratch_ / L"planted";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  const std::wstring markerProgram = freshen_testing::BuildFolder() + L"\\tests\\freshen-fake-setup.exe";
  const wchar_t* const names[] = {L"MsiExec.exe", L"reg.exe", L"cmd.exe"};
  for (const wchar_t* name : names) {
    ASSERT_TRUE(CopyFileW(markerProgram.c_str(), (planted + L"\\" + name).c_str(), FALSE));
    DeleteFileW(MarkerOf(name).c_str());
  }

  // The ".cmd" installer's command shell runs "reg add"; the entry it registers runs
  // "cmd.exe /c ...", whose script runs "reg delete": each the system's.
  StoreRegisteringForApply(temp_, L"addons.json");
  const std::wstring registering = EntryPath(L"VelmoraFreshenRegistering");
  RunResult run = Freshen(L"modify /step:apply /add:Registering", planted);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kRegisteringApplied);
  EXPECT_FALSE(freshen::QueryUninstallString(registering).empty());
  run = Freshen(L"modify /step:apply /remove:Registering", planted);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Removing addon Registering\r\n");
  EXPECT_TRUE(freshen::QueryUninstallString(registering).empty());
  EXPECT_FALSE(Exists(Installed(L"VelmoraFreshenRegistering-payload.txt")));

  // Entries as installers register them, by bare names, each made by its addon's installer
  // as the addon's record says.
  const std::wstring removeEntry = L"delete HKLM\\" + (kUninstallList + std::wstring(L"VelmoraFreshenBareName")) + L" /f";
  struct Case {
    const char* why;
    std::wstring command;
    long exitCode;  // -14: the entry is still there afterwards
  };
  const Case cases[] = {
      {"the installer engine, as its packages register", L"MsiExec.exe /X{5A0C3E1D-7B2F-4C6A-9E8D-1F0B2C3D4E5F} /qn", -14},
      {"a system program", L"reg.exe " + removeEntry, 0},
      {"a system program without extension", L"reg " + removeEntry, 0},
      {"the command shell, naming a program in turn", L"cmd.exe /c reg " + removeEntry, 0},
  };
  const std::string record =
      R"({"id":"BareName","installer":"setup.exe","uninstallKey":"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\)"
      R"(CurrentVersion\\Uninstall\\VelmoraFreshenBareName","createdUninstallKey":"HKEY_LOCAL_MACHINE\\SOFTWARE\\)"
      R"(Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraFreshenBareName"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(SetUninstallString(L"VelmoraFreshenBareName", c.command));
    ASSERT_TRUE(WriteBytes(Installed(L"addons\\BareName.json"), record));
    EXPECT_EQ(FreshenQuietly(L"modify /step:apply /remove:BareName", planted), c.exitCode);
    EXPECT_EQ(Exists(Installed(L"addons\\BareName.json")), c.exitCode < 0);
  }
  for (const wchar_t* name : names) {
    EXPECT_FALSE(Exists(MarkerOf(name))) << testing::PrintToString(std::wstring(name));
    DeleteFileW(MarkerOf(name).c_str());
  }
}

}  // namespace
