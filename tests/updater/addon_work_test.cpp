// The addon work of one run against the test update server and a platform folder of its own:
// addons by files and by installer, their removal, the default addons of "install" runs, the
// result values of modify runs with their printed lines, and the refusal of paths that would
// leave their folders.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/addons/addon_platform.h"
#include "updater/addons/addon_work.h"
#include "updater/documents/json.h"
#include "updater/exit_code.h"
#include "updater/system/native_file.h"

using namespace shared;

using freshen::ExitCode;
using freshen::ResultOf;
using freshen::AddonWorkInput;
using freshen::AddonWorkResult;
using freshen::JsonValue;
using freshen_testing::AddonDownloadOutput;
using freshen_testing::AddonUpdateDownloadOutput;
using freshen_testing::FileAddonOutput;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

const wchar_t kUninstallList[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring FixtureFolder() { return freshen_testing::BuildFolder() + L"\\tests\\updater-addons"; }

std::optional<JsonValue> Document(const std::wstring& name) {
  const std::optional<std::string> bytes = freshen::LoadFile(FixtureFolder() + L"\\" + name, freshen::kDocumentLimit);
  EXPECT_TRUE(bytes.has_value()) << testing::PrintToString(name);
  return bytes ? freshen::ParseJson(*bytes) : std::nullopt;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Names in a folder, "." and ".." left out.
std::vector<std::wstring> Entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data = {};
  const UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.Get(), &data));
  std::sort(names.begin(), names.end());
  return names;
}

// What one call of the addon work printed and gave.
struct WorkRun {
  AddonWorkResult work;
  std::string output;
};

// A platform folder (an x64 core service, the addons folder), a temp folder and a staging
// folder of one test, all inside one scratch folder so nothing outside it may change.
class AddonWork : public testing::Test {
 protected:
  void SetUp() override {
    base_ = scratch_.Path() + L"\\box";
    install_ = base_ + L"\\platform";
    temp_ = base_ + L"\\temp";
    secure_ = base_ + L"\\secure";
    for (const std::wstring& folder : {base_, install_, install_ + L"\\addons", temp_}) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    ASSERT_TRUE(CopyFileW(freshen_testing::FreshenExe().c_str(), (install_ + L"\\ClstSvc.exe").c_str(), FALSE));
  }
  void TearDown() override {
    for (const wchar_t* entry : {L"VelmoraFreshenRegistering", L"VelmoraFreshenSilent", L"VelmoraFreshenOtherProduct"}) {
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + entry).c_str());
    }
  }

  // One call with the given lists; options such as L"/framework:x" go into the run's arguments.
  WorkRun Run(const std::wstring& operation, const std::wstring& documentName, std::vector<std::wstring> addList,
              std::vector<std::wstring> removeList = {}, std::vector<std::wstring> options = {},
              const std::wstring& step = L"", int result = 0) {
    return RunWith(operation, documentName.empty() ? std::nullopt : Document(documentName), std::move(addList),
                   std::move(removeList), std::move(options), step, result);
  }
  WorkRun RunWith(const std::wstring& operation, std::optional<JsonValue> document, std::vector<std::wstring> addList,
                  std::vector<std::wstring> removeList = {}, std::vector<std::wstring> options = {},
                  const std::wstring& step = L"", int result = 0) {
    freshen::Arguments args = {operation};
    args.insert(args.end(), options.begin(), options.end());
    freshen::RunSettings run;
    run.options = freshen::ParseOptions(args);
    run.tempFolder = temp_;
    run.installFolder = install_;
    run.secureFolder = secure_;
    run.programFolder = install_;
    AddonWorkInput input;
    input.installRun = operation == L"install";
    input.modifyRun = operation == L"modify";
    input.step = step;
    input.addList = std::move(addList);
    input.removeList = std::move(removeList);
    input.document = std::move(document);
    const std::wstring outputPath = scratch_.Path() + L"\\output.txt";
    WorkRun done;
    {
      const UniqueFile file(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
      EXPECT_NE(file.Get(), INVALID_HANDLE_VALUE);
      const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
      SetStdHandle(STD_OUTPUT_HANDLE, file.Get());
      done.work = freshen::RunAddonWork(run, input, result);
      SetStdHandle(STD_OUTPUT_HANDLE, saved);
    }
    done.output = ReadBytes(outputPath);
    return done;
  }

  std::wstring Installed(const std::wstring& relative) const { return install_ + L"\\" + relative; }
  std::string Contents(const std::wstring& relative) const { return ReadBytes(Installed(relative)); }

  ScratchFolder scratch_;
  std::wstring base_, install_, temp_, secure_;
};

TEST_F(AddonWork, FileAddonsGoIntoThePlatformFolderAndASubfolder) {
  const WorkRun run = Run(L"modify", L"addons.json", {L"RootFiles", L"subfiles"});
  EXPECT_EQ(run.work.result, 3);  // the last item's number of files
  EXPECT_FALSE(run.work.endRun);
  EXPECT_EQ(run.output, FileAddonOutput("RootFiles", {"rootaddon.dll", "rootaddon\\data.txt"}) +
                            FileAddonOutput("subfiles", {"keep.txt", "lang\\en.txt", "sub.dll"}));
  EXPECT_EQ(Contents(L"rootaddon.dll"), "root addon");
  EXPECT_EQ(Contents(L"rootaddon\\data.txt"), "root data");
  EXPECT_EQ(Contents(L"plugins\\sub\\sub.dll"), "sub addon 1");
  EXPECT_EQ(Contents(L"plugins\\sub\\lang\\en.txt"), "english 1");
  // The records are read back as the addons; the download folders are gone.
  const std::string record = Contents(L"addons\\SubFiles.json");
  EXPECT_NE(record.find("\"installPath\":\"\\\\plugins\\\\sub\""), std::string::npos) << record;
  EXPECT_TRUE(Exists(Installed(L"addons\\RootFiles.json")));
  EXPECT_TRUE(Entries(temp_).empty());
  ASSERT_TRUE(run.work.addonsJson.has_value());
  EXPECT_NE(run.work.addonsJson->find("\"id\":\"RootFiles\""), std::string::npos);

  // Removal deletes the recorded files and the records; the platform folder itself stays.
  const WorkRun removed = Run(L"modify", L"", {}, {L"RootFiles", L"SubFiles"});
  EXPECT_EQ(removed.work.result, 0);
  EXPECT_EQ(removed.output, "Removing addon RootFiles\r\nRemoving addon SubFiles\r\n");
  for (const wchar_t* gone : {L"rootaddon.dll", L"rootaddon\\data.txt", L"plugins\\sub\\sub.dll", L"plugins\\sub\\lang\\en.txt",
                              L"plugins\\sub\\keep.txt", L"addons\\RootFiles.json", L"addons\\SubFiles.json"}) {
    EXPECT_FALSE(Exists(Installed(gone))) << testing::PrintToString(std::wstring(gone));
  }
  EXPECT_TRUE(Exists(install_ + L"\\ClstSvc.exe"));
  EXPECT_FALSE(removed.work.addonsJson.has_value());  // no addon document, no map
}

TEST_F(AddonWork, AnUpdateReplacesTheInstalledAddon) {
  ASSERT_EQ(Run(L"modify", L"addons.json", {L"SubFiles"}).work.result, 3);
  const WorkRun update = Run(L"modify", L"addons-v2.json", {L"SubFiles"});
  EXPECT_EQ(update.work.result, 3);
  EXPECT_NE(update.output.find("Updating addon SubFiles\r\n"), std::string::npos) << update.output;
  EXPECT_EQ(Contents(L"plugins\\sub\\sub.dll"), "sub addon 2");
  EXPECT_EQ(Contents(L"plugins\\sub\\new.txt"), "new in 2");
  EXPECT_EQ(Contents(L"plugins\\sub\\keep.txt"), "kept");
  EXPECT_FALSE(Exists(Installed(L"plugins\\sub\\lang\\en.txt")));  // the old version's file is gone
  EXPECT_NE(Contents(L"addons\\SubFiles.json").find("new.txt"), std::string::npos);
}

TEST_F(AddonWork, AnUpdateToAnotherFolderRetiresTheOldOneInTheSameApply) {
  // The folder an addon goes to is not covered by its signature and may change between
  // versions: the old version's files in the old folder are kept aside with the rest.
  ASSERT_EQ(Run(L"modify", L"addons.json", {L"SubFiles"}).work.result, 3);
  std::string text = ReadBytes(FixtureFolder() + L"\\addons-v2.json");
  const std::string oldPlace = R"("installPath":"\\plugins\\sub")";
  const size_t place = text.find(oldPlace);
  ASSERT_NE(place, std::string::npos) << text;
  text.replace(place, oldPlace.size(), R"("installPath":"\\plugins\\moved")");
  const std::optional<JsonValue> moved = freshen::ParseJson(text);
  ASSERT_TRUE(moved.has_value());

  const std::string record = Contents(L"addons\\SubFiles.json");
  WorkRun update;
  {
    // The old version's file that nothing replaces is held: the whole update is undone,
    // the folder made for the new place too.
    UniqueFile held(CreateFileW(Installed(L"plugins\\sub\\keep.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    update = RunWith(L"modify", moved, {L"SubFiles"});
  }
  EXPECT_EQ(update.work.result, ResultOf(ExitCode::ApplyFailed));
  EXPECT_EQ(Entries(Installed(L"plugins")), std::vector<std::wstring>{L"sub"});
  EXPECT_EQ(Entries(Installed(L"plugins\\sub")), (std::vector<std::wstring>{L"keep.txt", L"lang", L"sub.dll"}));
  EXPECT_EQ(Contents(L"plugins\\sub\\lang\\en.txt"), "english 1");
  EXPECT_EQ(Contents(L"addons\\SubFiles.json"), record);

  update = RunWith(L"modify", moved, {L"SubFiles"});
  EXPECT_EQ(update.work.result, 3);
  EXPECT_EQ(Entries(Installed(L"plugins\\moved")), (std::vector<std::wstring>{L"keep.txt", L"new.txt", L"sub.dll"}));
  // Only the emptied subfolder is left of the old place, as after a removal.
  EXPECT_EQ(Entries(Installed(L"plugins\\sub")), std::vector<std::wstring>{L"lang"});
  EXPECT_TRUE(Entries(Installed(L"plugins\\sub\\lang")).empty());
  EXPECT_NE(Contents(L"addons\\SubFiles.json").find("moved"), std::string::npos);
  EXPECT_FALSE(Exists(Installed(L"freshen-apply")));
}

TEST_F(AddonWork, AFileThatCannotBeDeletedEndsTheRemoval) {
  ASSERT_EQ(Run(L"modify", L"addons.json", {L"SubFiles", L"RootFiles"}).work.result, 2);
  // Held open without delete sharing: the delete fails and the file is still there.
  UniqueFile held(CreateFileW(Installed(L"plugins\\sub\\lang\\en.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  const WorkRun removal = Run(L"modify", L"", {}, {L"SubFiles", L"RootFiles"});
  held.Reset();
  EXPECT_EQ(removal.work.result, ResultOf(ExitCode::AddonFileNotDeleted));
  EXPECT_EQ(removal.output, "Removing addon SubFiles\r\n");  // the later item is skipped
  EXPECT_TRUE(Exists(Installed(L"addons\\SubFiles.json")));
  EXPECT_TRUE(Exists(Installed(L"rootaddon.dll")));
  EXPECT_TRUE(Exists(Installed(L"addons\\RootFiles.json")));

  // A non-modify run turns the failure into 0 and goes on with the next item.
  held.Reset(CreateFileW(Installed(L"plugins\\sub\\sub.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         0, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  const WorkRun update = Run(L"update", L"", {}, {L"SubFiles", L"RootFiles"});
  held.Reset();
  EXPECT_EQ(update.work.result, 0);
  EXPECT_EQ(update.output, "Removing addon SubFiles\r\nRemoving addon RootFiles\r\n");
  EXPECT_FALSE(Exists(Installed(L"rootaddon.dll")));
}

TEST_F(AddonWork, AFileAddonThatCannotReplaceAFileChangesNothing) {
  // Regression: the held file printed " FAILED", the addon's other files were installed and
  // its record written, so a partly installed addon counted as installed.
  ASSERT_TRUE(CreateDirectoryW(Installed(L"plugins").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Installed(L"plugins\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(Installed(L"plugins\\sub\\sub.dll"), "someone else's sub.dll"));
  WorkRun run;
  {
    // sub.dll, the last of the three files, is held open without delete sharing.
    UniqueFile held(CreateFileW(Installed(L"plugins\\sub\\sub.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    run = Run(L"modify", L"addons.json", {L"SubFiles"});
  }
  EXPECT_EQ(run.work.result, ResultOf(ExitCode::ApplyFailed));
  EXPECT_EQ(run.output, AddonDownloadOutput("SubFiles", {"keep.txt", "lang\\en.txt", "sub.dll"}) +
                            "Applying updates\r\n"
                            "\tInstalling: keep.txt ... done\r\n"
                            "\tInstalling: lang\\en.txt ... done\r\n"
                            "\tInstalling: sub.dll ... FAILED\r\n"
                            "Failed to install update files - previous files restored\r\n");
  EXPECT_EQ(Entries(Installed(L"plugins\\sub")), std::vector<std::wstring>{L"sub.dll"});
  EXPECT_EQ(Contents(L"plugins\\sub\\sub.dll"), "someone else's sub.dll");
  EXPECT_FALSE(Exists(Installed(L"addons\\SubFiles.json")));
  EXPECT_FALSE(Exists(Installed(L"freshen-apply")));
  EXPECT_TRUE(Exists(temp_ + L"\\SubFiles\\sub.dll"));  // the downloads stay for another try

  EXPECT_TRUE(run.work.endRun);  // no later item, and the stored documents stay

  // Outside a modify run too: the failure ends the run (it used to count as 0, and the stored
  // documents were deleted), and nothing is installed either.
  {
    UniqueFile held(CreateFileW(Installed(L"plugins\\sub\\sub.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    const WorkRun install = Run(L"install", L"addons.json", {L"SubFiles", L"RootFiles"}, {L"nothing"});
    EXPECT_EQ(install.work.result, ResultOf(ExitCode::ApplyFailed));
    EXPECT_TRUE(install.work.endRun);
    EXPECT_EQ(install.output.find("Downloading addon RootFiles"), std::string::npos) << install.output;
  }
  EXPECT_EQ(Entries(Installed(L"plugins\\sub")), std::vector<std::wstring>{L"sub.dll"});
  EXPECT_FALSE(Exists(Installed(L"addons\\SubFiles.json")));
  EXPECT_FALSE(Exists(Installed(L"rootaddon.dll")));
}

TEST_F(AddonWork, AnUpdateThatCannotFinishLeavesTheInstalledVersionWhole) {
  // Regression: an update removed the installed version's files before it installed the new
  // ones; when a new file could not be put in place, the old version was gone, and outside a
  // modify run the run still reported success.
  struct Case {
    const char* why;
    const wchar_t* held;    // the installed file a program holds open without delete sharing
    std::string installed;  // the lines of the new files
  };
  const Case cases[] = {
      {"a file the new version replaces", L"plugins\\sub\\sub.dll",
       "\tInstalling: keep.txt ... done\r\n\tInstalling: new.txt ... done\r\n\tInstalling: sub.dll ... FAILED\r\n"},
      {"a file the new version no longer has", L"plugins\\sub\\lang\\en.txt",
       "\tInstalling: keep.txt ... done\r\n\tInstalling: new.txt ... done\r\n\tInstalling: sub.dll ... done\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const wchar_t* operation : {L"modify", L"install"}) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(operation)));
      ASSERT_EQ(Run(L"modify", L"addons.json", {L"SubFiles"}).work.result, 3);
      const std::string record = Contents(L"addons\\SubFiles.json");
      WorkRun update;
      {
        UniqueFile held(CreateFileW(Installed(c.held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
        update = Run(operation, L"addons-v2.json", {L"SubFiles"});
      }
      EXPECT_EQ(update.work.result, ResultOf(ExitCode::ApplyFailed));
      EXPECT_TRUE(update.work.endRun);
      EXPECT_EQ(update.output, AddonUpdateDownloadOutput("SubFiles", {"keep.txt", "new.txt", "sub.dll"}) +
                                   "Applying updates\r\n" + c.installed +
                                   "Failed to install update files - previous files restored\r\n");
      // The old version, whole, with its record; nothing of the new one.
      EXPECT_EQ(Entries(Installed(L"plugins\\sub")), (std::vector<std::wstring>{L"keep.txt", L"lang", L"sub.dll"}));
      EXPECT_EQ(Contents(L"plugins\\sub\\sub.dll"), "sub addon 1");
      EXPECT_EQ(Contents(L"plugins\\sub\\lang\\en.txt"), "english 1");
      EXPECT_EQ(Contents(L"plugins\\sub\\keep.txt"), "kept");
      EXPECT_EQ(Contents(L"addons\\SubFiles.json"), record);
      EXPECT_FALSE(Exists(Installed(L"freshen-apply")));

      // Once nothing holds the file, the same update goes through.
      const WorkRun retry = Run(operation, L"addons-v2.json", {L"SubFiles"});
      EXPECT_EQ(retry.work.result, 3);
      EXPECT_FALSE(retry.work.endRun);
      EXPECT_EQ(Entries(Installed(L"plugins\\sub")), (std::vector<std::wstring>{L"keep.txt", L"lang", L"new.txt", L"sub.dll"}));
      EXPECT_EQ(Contents(L"plugins\\sub\\sub.dll"), "sub addon 2");
      EXPECT_TRUE(Entries(Installed(L"plugins\\sub\\lang")).empty());
      EXPECT_NE(Contents(L"addons\\SubFiles.json").find("new.txt"), std::string::npos);
      EXPECT_FALSE(Exists(Installed(L"freshen-apply")));
      ASSERT_EQ(Run(L"modify", L"", {}, {L"SubFiles"}).work.result, 0);
      RemoveDirectoryW(Installed(L"plugins\\sub\\lang").c_str());
      RemoveDirectoryW(Installed(L"plugins\\sub").c_str());
    }
  }
}

TEST_F(AddonWork, AnInstallerThatRegistersIsRunAndRemovedThroughItsEntry) {
  const std::wstring entry = std::wstring(kUninstallList) + L"VelmoraFreshenRegistering";
  const WorkRun run = Run(L"modify", L"addons.json", {L"Registering"});
  EXPECT_EQ(run.work.result, 0);
  EXPECT_EQ(run.output, AddonDownloadOutput("Registering", {"payload.txt", "setup.cmd"}));
  // The command shell ran the staged script with CLSTHOME naming the platform folder.
  EXPECT_EQ(Contents(L"VelmoraFreshenRegistering-payload.txt"), "installed by its own installer");
  EXPECT_FALSE(freshen::QueryUninstallString(entry).empty());
  EXPECT_TRUE(Exists(Installed(L"addons\\Registering.json")));
  EXPECT_TRUE(Exists(secure_ + L"\\Registering\\setup.cmd"));
  // The record marks the entry as made by the addon's installer.
  EXPECT_NE(Contents(L"addons\\Registering.json").find("\"createdUninstallKey\""), std::string::npos);

  // Installed again: its entry is there before the installer runs, but the record says this
  // addon's installer made it, so it still counts.
  const WorkRun again = Run(L"modify", L"addons.json", {L"Registering"});
  EXPECT_EQ(again.work.result, 0);
  EXPECT_NE(Contents(L"addons\\Registering.json").find("\"createdUninstallKey\""), std::string::npos);

  const WorkRun removal = Run(L"modify", L"", {}, {L"registering"});
  EXPECT_EQ(removal.work.result, 0);
  EXPECT_EQ(removal.output, "Removing addon registering\r\n");
  EXPECT_FALSE(Exists(Installed(L"VelmoraFreshenRegistering-payload.txt")));
  EXPECT_TRUE(freshen::QueryUninstallString(entry).empty());
  EXPECT_FALSE(Exists(Installed(L"addons\\Registering.json")));
}

TEST_F(AddonWork, AnInstallerThatDoesNotRegisterFails) {
  const WorkRun run = Run(L"modify", L"addons.json", {L"Silent"});
  EXPECT_EQ(run.work.result, ResultOf(ExitCode::AddonInstallerFailed));
  EXPECT_EQ(run.output,
            "Downloading addon Silent\r\n"
            "Downloading\r\n"
            "\tDownloading: Setup.CMD ... done\r\n"
            "Installing addon Silent\r\n");
  EXPECT_TRUE(Exists(Installed(L"VelmoraFreshenSilent-ran.txt")));  // it ran, through the command shell
  EXPECT_FALSE(Exists(Installed(L"addons\\Silent.json")));
  // Outside a modify run the failure is no failure of the run.
  EXPECT_EQ(Run(L"install", L"addons.json", {L"Silent"}, {L"rootfiles"}).work.result, 0);
}

TEST_F(AddonWork, AProgramInstallerIsStartedFromItsCheckedCopy) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring marker = std::wstring(temp) + L"VelmoraAddonSetup.exe.ran";
  DeleteFileW(marker.c_str());
  const WorkRun run = Run(L"modify", L"addons.json", {L"ExeInstaller"});
  EXPECT_EQ(run.work.result, 0);  // no uninstall key: nothing to check after it ran
  // It ran from the staging folder, quoted, while its checked copy was held.
  const std::string ran = ReadBytes(marker);
  const std::wstring line(reinterpret_cast<const wchar_t*>(ran.data()), ran.size() / sizeof(wchar_t));
  EXPECT_EQ(line, L"\"" + secure_ + L"\\ExeInstaller\\VelmoraAddonSetup.exe\"");
  EXPECT_TRUE(Exists(Installed(L"addons\\ExeInstaller.json")));
  DeleteFileW(marker.c_str());
}

TEST_F(AddonWork, ModifyRunCodesAndTheirLines) {
  struct Case {
    const char* why;
    const wchar_t* document;
    std::vector<std::wstring> add;
    std::vector<std::wstring> remove;
    int result;
    bool endRun;
    std::string output;
  };
  const Case cases[] = {
      {"no addon list", L"addons-no-list.json", {L"RootFiles"}, {}, ResultOf(ExitCode::NoDocument),
       true, "No addons found!\r\n"},
      {"signed by another key", L"addons-other-key.json", {L"SubFiles"}, {}, ResultOf(ExitCode::BadSignature),
       true, "INVALID addons.json SIGNATURE !!!\r\n"},
      {"not in the map", L"addons.json", {L"Missing"}, {}, ResultOf(ExitCode::AddonNotFound),
       false, "Addon Not Found\r\n"},
      {"not installed", L"addons.json", {}, {L"RootFiles"}, ResultOf(ExitCode::AddonNotFound), false, ""},
      {"no files for this platform", L"addons.json", {L"Unavailable"}, {}, ResultOf(ExitCode::AddonNotForPlatform),
       false, "Downloading addon Unavailable\r\nAddon is not available for this platform\r\n"},
      {"no installPath", L"addons.json", {L"NoPath"}, {}, ResultOf(ExitCode::AddonNoInstallPath), false,
       "Downloading addon NoPath\r\nDownloading\r\n\tDownloading: nopath.txt ... done\r\nInstalling addon NoPath\r\n"},
      {"the first item missing, the second found", L"addons.json", {L"Missing", L"Unavailable"}, {}, ResultOf(ExitCode::AddonNotForPlatform), false,
       "Addon Not Found\r\nDownloading addon Unavailable\r\nAddon is not available for this platform\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const WorkRun run = Run(L"modify", c.document, c.add, c.remove);
    EXPECT_EQ(run.work.result, c.result);
    EXPECT_EQ(run.work.endRun, c.endRun);
    EXPECT_EQ(run.output, c.output);
  }
  EXPECT_TRUE(Entries(install_ + L"\\addons").empty());
}

TEST_F(AddonWork, InstallRunsAddTheDefaultAddons) {
  // Named nowhere: installed; the item's result replaces the one the run came with.
  WorkRun run = Run(L"install", L"addons.json", {}, {}, {}, L"", 7);
  EXPECT_EQ(run.work.result, 2);
  EXPECT_EQ(run.output.find("Downloading addon rootfiles\r\n"), 0u) << run.output;
  EXPECT_TRUE(Exists(Installed(L"rootaddon.dll")));

  // In the add list (as its key): installed once.
  run = Run(L"install", L"addons.json", {L"rootfiles"});
  size_t count = 0;
  for (size_t at = run.output.find("Downloading addon"); at != std::string::npos; at = run.output.find("Downloading addon", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << run.output;

  // In the remove list: removed, not installed.
  run = Run(L"install", L"addons.json", {}, {L"rootfiles"});
  EXPECT_EQ(run.output, "Removing addon rootfiles\r\n");
  EXPECT_FALSE(Exists(Installed(L"rootaddon.dll")));

  // Not in "update" runs, nor at the step "get".
  EXPECT_EQ(Run(L"update", L"addons.json", {}).output, "");
  run = Run(L"install", L"addons.json", {}, {}, {}, L"get");
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(run.work.addonsJson.has_value());
  EXPECT_FALSE(Exists(Installed(L"rootaddon.dll")));
}

TEST_F(AddonWork, StepsDownloadThenInstall) {
  WorkRun run = Run(L"install", L"addons.json", {L"SubFiles"}, {}, {}, L"scan");
  EXPECT_EQ(run.output, "Downloading addon SubFiles\r\nDownloading addon rootfiles\r\n");
  EXPECT_TRUE(Entries(temp_).empty());
  run = Run(L"modify", L"addons.json", {L"SubFiles"}, {}, {}, L"prepare");
  EXPECT_EQ(run.work.result, 3);
  EXPECT_TRUE(Exists(temp_ + L"\\SubFiles\\lang\\en.txt"));
  EXPECT_FALSE(Exists(Installed(L"plugins\\sub\\sub.dll")));
  // At "apply" the intact downloads are used without fetching them again.
  run = Run(L"modify", L"addons.json", {L"SubFiles"}, {}, {}, L"apply");
  EXPECT_EQ(run.work.result, 3);
  EXPECT_EQ(run.output.find("\tDownloading:"), std::string::npos) << run.output;
  EXPECT_EQ(Contents(L"plugins\\sub\\sub.dll"), "sub addon 1");
  EXPECT_FALSE(Exists(temp_ + L"\\SubFiles"));
}

TEST_F(AddonWork, PlatformVariantsChooseTheFiles) {
  struct Case {
    const char* why;
    const wchar_t* id;
    std::vector<std::wstring> options;
    std::string program;  // what ClstSvc.exe is made of; empty: the x64 copy of Freshen.exe
    const wchar_t* installed;
  };
  std::string a64(128 + 264, '\0');
  a64[0] = 'M', a64[1] = 'Z', a64[60] = static_cast<char>(128);
  a64.replace(128, 6, std::string("PE\0\0\x64\xAA", 6));
  const Case cases[] = {
      {"x64 core", L"ArchTool", {}, "", L"arch\\arch-x64.txt"},
      {"a64 core", L"ArchTool", {}, a64, L"arch\\arch-a64.txt"},
      {"unknown core", L"ArchTool", {}, "not a program", L"arch\\arch-base.txt"},
      {"agent architecture given", L"AgentTool", {L"/agent_arch:x86"}, "", L"agent\\agent-x86.txt"},
      {"agent architecture of the core", L"AgentTool", {L"/agent_arch:x64"}, a64, L"agent\\agent-x64.txt"},
      {"framework given", L"QtTool", {L"/framework:qt6.8.3_x64"}, "", L"qt683\\qt.txt"},
      {"no framework", L"QtTool", {}, "", L"qt\\plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (!c.program.empty()) {
      ASSERT_TRUE(WriteBytes(install_ + L"\\ClstSvc.exe", c.program));
    }
    const WorkRun run = Run(L"modify", L"addons.json", {c.id}, {}, c.options);
    EXPECT_EQ(run.work.result, 1) << run.output;
    EXPECT_TRUE(Exists(Installed(c.installed)));
    EXPECT_EQ(Run(L"modify", L"", {}, {c.id}).work.result, 0);
    EXPECT_FALSE(Exists(Installed(c.installed)));
    ASSERT_TRUE(CopyFileW(freshen_testing::FreshenExe().c_str(), (install_ + L"\\ClstSvc.exe").c_str(), FALSE));
  }
  // A version resource on Qt6Core.dll gives the framework word of the installed interface.
  ASSERT_TRUE(CopyFileW((freshen_testing::BuildFolder() + L"\\bin\\VelmoraDodududi.exe").c_str(),
                        (install_ + L"\\Qt6Core.dll").c_str(), FALSE));
  EXPECT_EQ(Run(L"modify", L"addons.json", {L"QtTool"}).work.result, 1);
  EXPECT_TRUE(Exists(Installed(L"qt\\plain.txt")));  // qt1.1.0_: no such variant
}

// Every place outside the scratch folder's platform is left alone, and nothing was fetched or
// staged: the box folder holds exactly what SetUp made.
void ExpectNothingTouched(const std::wstring& base, const std::wstring& install, const std::wstring& temp,
                          const std::wstring& secure) {
  EXPECT_EQ(Entries(base), (std::vector<std::wstring>{L"platform", L"temp"}));
  EXPECT_EQ(Entries(install), (std::vector<std::wstring>{L"ClstSvc.exe", L"addons"}));
  EXPECT_TRUE(Entries(install + L"\\addons").empty());
  EXPECT_TRUE(Entries(temp).empty());
  EXPECT_FALSE(Exists(secure));
}

TEST_F(AddonWork, DocumentPathsThatLeaveTheirFolderAreRefused) {
  const std::string listing = ReadBytes(FixtureFolder() + L"\\confined.txt");
  ASSERT_FALSE(listing.empty());
  size_t start = 0;
  int cases = 0;
  while (start < listing.size()) {
    const size_t end = listing.find('\n', start);
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    ++cases;
    SCOPED_TRACE(line);
    const std::wstring document = L"confined-" + std::wstring(line.begin(), line.begin() + line.find('\t')) + L".json";
    for (const wchar_t* operation : {L"modify", L"install"}) {
      const WorkRun run = Run(operation, document, {L"Escape"});
      EXPECT_EQ(run.work.result, operation == std::wstring(L"modify") ? ResultOf(ExitCode::BadSignature) : 0);
      // An "install" run goes on without the map, so its add list is not looked at.
      EXPECT_EQ(run.output, "INVALID addons.json SIGNATURE !!!\r\n");
      ExpectNothingTouched(base_, install_, temp_, secure_);
    }
  }
  EXPECT_GT(cases, 0);
}

TEST_F(AddonWork, CommandLineIdsThatLeaveTheirFolderAreNotFound) {
  // A record outside the addons folder, and a record inside it that names paths outside.
  ASSERT_TRUE(WriteBytes(install_ + L"\\victim.txt", "keep me"));
  ASSERT_TRUE(WriteBytes(install_ + L"\\victim.json", R"({"id":"victim","installPath":"\\","files":[{"path":"victim.txt","hash":"","url":""}]})"));
  ASSERT_TRUE(WriteBytes(base_ + L"\\outside.txt", "keep me too"));
  ASSERT_TRUE(WriteBytes(install_ + L"\\addons\\bad.json",
                         R"({"id":"bad","installPath":"\\..","files":[{"path":"outside.txt","hash":"","url":""}]})"));
  const std::vector<std::wstring> ids = {L"..\\victim", L"..\\..\\platform\\victim", L"C:victim", L"", L".", L"bad"};
  for (const std::wstring& id : ids) {
    SCOPED_TRACE(testing::PrintToString(id));
    const WorkRun removal = Run(L"modify", L"", {}, {id});
    EXPECT_EQ(removal.work.result, ResultOf(ExitCode::AddonNotFound));
    EXPECT_EQ(removal.output, "");
    const WorkRun addition = Run(L"modify", L"addons.json", {id});
    EXPECT_EQ(addition.work.result, ResultOf(ExitCode::AddonNotFound));
    EXPECT_EQ(addition.output, "Addon Not Found\r\n");
  }
  // "..\\rootfiles" lower-cased is no key of the map either way; the ordinary id still works.
  EXPECT_EQ(Run(L"modify", L"addons.json", {L"..\\addons\\..\\RootFiles"}).work.result, ResultOf(ExitCode::AddonNotFound));
  EXPECT_EQ(ReadBytes(install_ + L"\\victim.txt"), "keep me");
  EXPECT_EQ(ReadBytes(base_ + L"\\outside.txt"), "keep me too");
  EXPECT_TRUE(Entries(temp_).empty());
}

TEST_F(AddonWork, AnUninstallKeyOutsideTheUninstallListIsNoEntry) {
  // A record whose uninstall key names another command of the machine: nothing runs.
  const std::wstring key = L"SOFTWARE\\VelmoraFreshenOtherProduct";
  UniqueKey created;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, created.Put(), nullptr),
            ERROR_SUCCESS);
  const std::wstring marker = base_ + L"\\other-product-ran.txt";
  const std::wstring command = L"cmd.exe /c echo ran> " + marker;
  RegSetValueExW(created.Get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  created.Reset();
  ASSERT_TRUE(WriteBytes(install_ + L"\\addons\\other.json",
                         R"({"id":"other","uninstallKey":"HKEY_LOCAL_MACHINE\\SOFTWARE\\VelmoraFreshenOtherProduct"})"));
  const WorkRun removal = Run(L"modify", L"", {}, {L"other"});
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  EXPECT_EQ(removal.work.result, 0);  // no entry: nothing to run
  EXPECT_FALSE(Exists(marker));
}

TEST_F(AddonWork, AnotherProductsEntryIsNeverRun) {
  // Another product's entry, there before any addon installer ran; its command leaves a mark.
  const std::wstring other = std::wstring(kUninstallList) + L"VelmoraFreshenOtherProduct";
  const std::wstring marker = base_ + L"\\other-product-ran.txt";
  {
    UniqueKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, other.substr(other.find(L'\\') + 1).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, created.Put(), nullptr),
              ERROR_SUCCESS);
    const std::wstring command = L"cmd.exe /c echo ran> \"" + marker + L"\"";
    ASSERT_EQ(RegSetValueExW(created.Get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                             static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  // A document that turns the signed Registering addon to that entry (and claims it as made by
  // the installer): the installer ran, but the entry is not its install, so there is no record.
  WorkRun run = Run(L"modify", L"addons-other-entry.json", {L"Registering"});
  EXPECT_EQ(run.work.result, ResultOf(ExitCode::AddonInstallerFailed));
  EXPECT_FALSE(Exists(Installed(L"addons\\Registering.json")));
  run = Run(L"install", L"addons-other-entry.json", {L"Registering"});
  EXPECT_EQ(run.work.result, 0);  // no failure of an "install" run, and still no record
  EXPECT_FALSE(Exists(Installed(L"addons\\Registering.json")));
  EXPECT_EQ(Run(L"modify", L"", {}, {L"Registering"}).work.result, ResultOf(ExitCode::AddonNotFound));

  // Records that name the entry without the installer having made it: nothing runs, the
  // entry is still there, and the record stays.
  const std::string otherKey = R"("uninstallKey":"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraFreshenOtherProduct")";
  const struct {
    const char* why;
    std::string record;
  } records[] = {
      {"a record written before entries were marked", R"({"id":"other","installer":"s.exe",)" + otherKey + "}"},
      {"a mark of another entry",
       R"({"id":"other","installer":"s.exe",)" + otherKey +
           R"(,"createdUninstallKey":"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraFreshenRegistering"})"},
  };
  for (const auto& c : records) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(WriteBytes(install_ + L"\\addons\\other.json", c.record));
    const WorkRun removal = Run(L"modify", L"", {}, {L"other"});
    EXPECT_EQ(removal.work.result, ResultOf(ExitCode::AddonInstallerFailed));
    EXPECT_EQ(removal.output, "Removing addon other\r\n");
    EXPECT_TRUE(Exists(Installed(L"addons\\other.json")));
  }
  EXPECT_FALSE(Exists(marker));
  EXPECT_FALSE(freshen::QueryUninstallString(other).empty());
}

}  // namespace
