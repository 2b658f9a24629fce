/*
 * Tests box preparation, which a probe program performs when it runs inside a box. Inside one of
 * the character boxes, the probe must delete the computer's Steam sign-in files and set the
 * sign-in registry values only in the box's view, and write a ready marker there. It must leave
 * the real files and values unchanged. SetUp builds a fake Steam folder in scratch space, with
 * sign-in files, token-like files and files that must stay, adds two files under the real local
 * app data Steam folder, points SteamExe at the fake folder and roots box VelmoraAccount2 in
 * scratch space. ExpectComputerUntouchedAndBoxReady holds the full set of expectations after a
 * run, and TearDown undoes the registry values, the local files and the box contents.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <map>

#include "shared/box_commands.h"
#include "shared/box_paths.h"
#include "shared/box_preparation.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "shared/registry.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "standins/common/box_view.h"
#include "standins/common/platform_files.h"
#include "tests/platform/process_support.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

constexpr wchar_t kBox[] = L"VelmoraAccount2";
constexpr wchar_t kSteamKey[] = L"Software\\Valve\\Steam";

// Writes under the current user's Steam key. The result is not checked.
void SetSteamValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kSteamKey, name, type, data, size);
}

void SetSteamString(const wchar_t* name, const std::wstring& value) {
  SetSteamValue(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Keeps the raw type and bytes, so tests can check the exact stored form, such as an empty REG_SZ.
struct RawValue {
  DWORD type = REG_NONE;
  std::string data;
  bool found = false;
};

// RRF_RT_ANY together with RRF_NOEXPAND returns any type without conversion. A value larger than
// the 512-byte buffer fails to read and comes back with found false.
RawValue ReadRaw(const std::wstring& subkey, const wchar_t* name) {
  RawValue value;
  BYTE data[512] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, data, &size) ==
      ERROR_SUCCESS) {
    value.found = true;
    value.data.assign(reinterpret_cast<char*>(data), size);
  }
  return value;
}

std::wstring ProbeProgram() { return JoinPath(testing_support::TestProgramFolder(), L"prepare_box_probe.exe"); }

// A computer whose own Steam remembers a sign-in, and the stand-in platform with box
// VelmoraAccount2 rooted in the scratch folder.
class BoxPreparation : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(standin::InstallStandinPlatform()); }
  static void TearDownTestSuite() { standin::UninstallStandinPlatform(); }

  void SetUp() override {
    root_ = scratch_ / L"box root";
    standin::WriteIniValue(standin::SettingsIniPath(standin::kStandinPlatformFolder), kBox, L"FileRootPath",
                           L"\\??\\" + root_);
    steam_ = scratch_ / L"Steam";
    // Only files directly in the Steam folder whose names start with "ssfn" are expected to go.
    // The folder "ssfnfolder" and "package\ssfn555" further down must stay.
    hostFiles_ = {
        {steam_ + L"\\steam.exe", "MZ steam"},
        {steam_ + L"\\config\\loginusers.vdf", "\"users\"\n{\n\"1\"\n{\n\"AccountName\" \"host\"\n}\n}\n"},
        {steam_ + L"\\config\\config.vdf", "config"},
        {steam_ + L"\\config\\libraryfolders.vdf", "kept"},
        {steam_ + L"\\ssfn1234567890", "token 1"},
        {steam_ + L"\\ssfn987", "token 2"},
        {steam_ + L"\\ssfn.bak", "token backup"},
        {steam_ + L"\\ssfnfolder\\inside.txt", "a folder named like a token"},
        {steam_ + L"\\package\\ssfn555", "a token file in a subfolder"},
        {localSteam_ + L"\\local.vdf", "local"},
        {localSteam_ + L"\\htmlcache.txt", "kept too"},
    };
    for (const auto& [path, bytes] : hostFiles_) ASSERT_TRUE(WriteBytes(path, bytes));
    // The path is stored lower-cased, so the preparation has to find the Steam folder regardless
    // of case.
    SetSteamString(L"SteamExe", ToLower(steam_ + L"\\steam.exe"));
    SetSteamString(L"AutoLoginUser", L"hostaccount");
    const DWORD zero = 0;
    // The host value is 0, and the box is expected to hold 1, which tells the two apart.
    SetSteamValue(L"RememberPassword", REG_DWORD, &zero, sizeof zero);
    // Whether the marker already exists on the host is recorded first, so the checks demand no
    // change rather than absence.
    markerBefore_ = FileExists(BoxReadyMarkerPath());
  }

  void TearDown() override {
    // Deletes the box's files, whiteouts and registry values, so every test starts with an
    // unprepared box.
    DeleteBoxContents(kBox);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSteamKey, L"SteamExe");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSteamKey, L"AutoLoginUser");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSteamKey, L"RememberPassword");
    // These two files are in the real local app data folder, not scratch space, so they must be
    // removed by hand.
    DeleteFileW((localSteam_ + L"\\local.vdf").c_str());
    DeleteFileW((localSteam_ + L"\\htmlcache.txt").c_str());
  }

  // What must hold after every run: the computer unchanged, the box readied.
  void ExpectComputerUntouchedAndBoxReady() {
    for (const auto& [path, bytes] : hostFiles_) {
      SCOPED_TRACE(WideToUtf8(path));
      EXPECT_EQ(ReadBytes(path), bytes) << "the computer's own file";
    }
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kSteamKey, L"AutoLoginUser"), L"hostaccount");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kSteamKey, L"RememberPassword", 7), 0u);
    EXPECT_EQ(FileExists(BoxReadyMarkerPath()), markerBefore_);

    // The six paths that must be deleted inside the box: the two sign-in files, the three "ssfn"
    // files at the Steam folder's top and local.vdf.
    const std::vector<std::wstring> gone = {
        steam_ + L"\\config\\loginusers.vdf", steam_ + L"\\config\\config.vdf", steam_ + L"\\ssfn1234567890",
        steam_ + L"\\ssfn987",               steam_ + L"\\ssfn.bak",           localSteam_ + L"\\local.vdf"};
    for (const std::wstring& path : gone) {
      SCOPED_TRACE(WideToUtf8(path));
      // Each path must carry a whiteout in the box and have no box copy, so the box sees it as
      // deleted while the host file stays.
      EXPECT_TRUE(standin::IsWhitedOut(root_, path)) << "deleted in the box";
      EXPECT_FALSE(FileExists(standin::BoxCopyPath(root_, path)));
    }
    const std::vector<std::wstring> kept = {steam_ + L"\\steam.exe", steam_ + L"\\config\\libraryfolders.vdf",
                                            steam_ + L"\\ssfnfolder\\inside.txt", steam_ + L"\\package\\ssfn555",
                                            localSteam_ + L"\\htmlcache.txt"};
    for (const std::wstring& path : kept) {
      SCOPED_TRACE(WideToUtf8(path));
      EXPECT_FALSE(standin::IsWhitedOut(root_, path));
    }
    // Six whiteouts and no more, so nothing outside the list was hidden.
    EXPECT_EQ(standin::ReadWhiteouts(root_).size(), gone.size());

    // The box's own copy of the Steam key, where the preparation must write.
    const std::wstring boxKey = standin::BoxRegistryKey(kBox, kSteamKey);
    const RawValue autoLogin = ReadRaw(boxKey, L"AutoLoginUser");
    EXPECT_TRUE(autoLogin.found);
    EXPECT_EQ(autoLogin.type, static_cast<DWORD>(REG_SZ));
    // An empty string stored as REG_SZ is 2 bytes: the wide terminating null.
    EXPECT_EQ(autoLogin.data, std::string(2, '\0'));  // just the terminating zero character
    const RawValue remember = ReadRaw(boxKey, L"RememberPassword");
    EXPECT_EQ(remember.type, static_cast<DWORD>(REG_DWORD));
    // The DWORD 1 in little-endian byte order.
    EXPECT_EQ(remember.data, std::string("\x01\x00\x00\x00", 4));

    EXPECT_TRUE(IsBoxReady(2));
    // The marker's content is compared byte for byte.
    EXPECT_EQ(ReadBytes(BoxPath(2, BoxReadyMarkerPath())), "This box's Steam was readied by Velmora Dodududi.\r\n");
  }

  ScratchFolder scratch_;
  std::wstring root_;
  std::wstring steam_;
  // This is the real local app data folder, unlike the other paths, which lie in scratch space.
  std::wstring localSteam_ = JoinPath(KnownFolder(FOLDERID_LocalAppData), L"Steam");
  std::map<std::wstring, std::string> hostFiles_;
  bool markerBefore_ = false;
};

TEST_F(BoxPreparation, RunInTheBoxForgetsTheSignInThereOnly) {
  EXPECT_FALSE(IsBoxReady(2));
  const size_t logSize = platform_tests::LogSize();
  // The probe runs in the box and is waited for, and the last log line must show exit code 0.
  EXPECT_TRUE(RunInBox(kBox, L"/hide_window /wait", ProbeProgram(), L"", true, 60000));
  const std::vector<std::wstring> lines = platform_tests::LogLinesSince(logSize);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(platform_tests::LogMessage(lines.back()),
            L"Portal.exe /box:VelmoraAccount2 /hide_window /wait \"" + ProbeProgram() + L"\" -> 0");
  ExpectComputerUntouchedAndBoxReady();

  // What a boxed program of the stand-in sees through the box view.
  SetEnvironmentVariableW(L"CLST_BOX", kBox);
  EXPECT_FALSE(standin::BoxedFileExists(steam_ + L"\\config\\loginusers.vdf"));
  EXPECT_TRUE(standin::BoxedFileExists(steam_ + L"\\config\\libraryfolders.vdf"));
  EXPECT_TRUE(standin::BoxedFileExists(BoxReadyMarkerPath()));
  EXPECT_EQ(standin::ReadBoxedRegistryString(kSteamKey, L"AutoLoginUser"), L"");
  EXPECT_EQ(standin::ReadBoxedRegistryDword(kSteamKey, L"RememberPassword", 7), 1u);
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);

  // A second run finds the box already readied and leaves the same state.
  EXPECT_TRUE(RunInBox(kBox, L"/hide_window /wait", ProbeProgram(), L"", true, 60000));
  ExpectComputerUntouchedAndBoxReady();

  // Deleting the box's contents takes the marker, the deletions and the values with it.
  DeleteBoxContents(kBox);
  EXPECT_FALSE(IsBoxReady(2));
  // The box root folder itself is gone after deleting the contents.
  EXPECT_FALSE(FolderExists(root_));
  // The box's registry values go with the contents.
  EXPECT_FALSE(ReadRaw(standin::BoxRegistryKey(kBox, kSteamKey), L"AutoLoginUser").found);
}

TEST_F(BoxPreparation, SignInFileInUseDoesNotStopTheRun) {
  // Held open without sharing deletion: the delete fails inside the box and the run goes on.
  UniqueFile held(CreateFileW((steam_ + L"\\config\\loginusers.vdf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  // The handle allows only read sharing, so the deletion of this file inside the box fails.
  ASSERT_TRUE(held.Valid());
  EXPECT_TRUE(RunInBox(kBox, L"/hide_window /wait", ProbeProgram(), L"", true, 60000));
  // The file is released before the checks, so only the failure during the run is observed.
  held.Reset();
  EXPECT_TRUE(IsBoxReady(2));
  // Only the held file is left without a whiteout. The other deletions and the marker still
  // happen.
  EXPECT_FALSE(standin::IsWhitedOut(root_, steam_ + L"\\config\\loginusers.vdf"));
  EXPECT_TRUE(standin::IsWhitedOut(root_, steam_ + L"\\config\\config.vdf"));
  // The host sign-in value stays unchanged.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kSteamKey, L"AutoLoginUser"), L"hostaccount");
}

// Regression: the preparation used to run wherever it was started. Started outside every box
// (or in a box that is not a character's) it deleted the computer's own Steam sign-ins.
TEST_F(BoxPreparation, RunOutsideTheCharacterBoxesChangesNothing) {
  struct Case {
    const wchar_t* box;  // empty: started directly, in no box
  } cases[] = {{L""}, {L"OtherBox"}, {L"VelmoraAccount1"}, {L"VelmoraAccount10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.box));
    const std::wstring box = c.box;
    // Each case gets its own root, so any whiteout or marker it wrote would show up there.
    const std::wstring root = scratch_ / (L"root of " + (box.empty() ? std::wstring(L"none") : box));
    DWORD exitCode = 0;
    if (box.empty()) {
      // Started directly, outside every box, the probe must exit with 1.
      ASSERT_TRUE(RunProcess(ProbeProgram(), L"", true, 60000, &exitCode, nullptr, false));
      EXPECT_EQ(exitCode, 1u);
    } else {
      // The box gets a root of its own so its effects can be inspected.
      standin::WriteIniValue(standin::SettingsIniPath(standin::kStandinPlatformFolder), box, L"FileRootPath",
                             L"\\??\\" + root);
      const size_t logSize = platform_tests::LogSize();
      ASSERT_TRUE(RunInBox(box, L"/hide_window /wait", ProbeProgram(), L"", true, 60000));
      const std::vector<std::wstring> lines = platform_tests::LogLinesSince(logSize);
      ASSERT_FALSE(lines.empty());
      // Portal.exe ends with the code of the program it ran.
      EXPECT_EQ(platform_tests::LogMessage(lines.back()),
                L"Portal.exe /box:" + box + L" /hide_window /wait \"" + ProbeProgram() + L"\" -> 1");
      // Nothing was whited out and no marker was written in that box.
      EXPECT_TRUE(standin::ReadWhiteouts(root).empty());
      EXPECT_FALSE(FileExists(standin::BoxCopyPath(root, BoxReadyMarkerPath())));
      // Clears the box before the next case.
      DeleteBoxContents(box);
    }
    for (const auto& [path, bytes] : hostFiles_) {
      SCOPED_TRACE(WideToUtf8(path));
      EXPECT_EQ(ReadBytes(path), bytes) << "the computer's own file";
    }
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kSteamKey, L"AutoLoginUser"), L"hostaccount");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kSteamKey, L"RememberPassword", 7), 0u);
    EXPECT_EQ(FileExists(BoxReadyMarkerPath()), markerBefore_);
    // The character box's root is untouched in every case as well.
    EXPECT_TRUE(standin::ReadWhiteouts(root_).empty());
  }
}

}  // namespace
