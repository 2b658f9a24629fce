/*
 * Checks how the platform layer finds Steam and the game. FindSteamExe is tried against the user
 * registry value, the machine value and the Program Files (x86) folder, in that order.
 * FindGameFolder is tried against Steam's own folder and the libraries listed in
 * libraryfolders.vdf, including a list that cannot be read. BoxHasSteamAccount is tried against a
 * box's own copy of loginusers.vdf. Before and after each test, the SteamDiscovery fixture removes
 * the user value, the machine value in both registry views and the Program Files Steam folder, so
 * every test starts with no Steam known. Each fake install is a scratch folder holding a two-byte
 * steam.exe.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "standins/common/box_view.h"
#include "standins/common/platform_files.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// Registry key names ignore case, so the two spellings differ only in which hive they are used
// with.
constexpr wchar_t kUserSteamKey[] = L"Software\\Valve\\Steam";
constexpr wchar_t kMachineSteamKey[] = L"SOFTWARE\\Valve\\Steam";

// Creates the key when it is missing; `view` picks the 32-bit or 64-bit registry view. A failed
// ASSERT here ends only this helper, not the calling test.
void SetString(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& value, REGSAM view = 0) {
  UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, key.Put(), nullptr),
            ERROR_SUCCESS);
  // The size includes the terminating zero: a 4-character value takes (4 + 1) * 2 = 10 bytes.
  RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Does nothing when the key cannot be opened, so clearing a computer that never had Steam is
// harmless.
void DeleteValue(HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM view = 0) {
  UniqueKey key;
  if (RegOpenKeyExW(root, subkey, 0, KEY_SET_VALUE | view, key.Put()) == ERROR_SUCCESS) {
    RegDeleteValueW(key.Get(), name);
  }
}

// Writes paths the way Steam writes them, with forward slashes.
std::wstring ForwardSlashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return path;
}

// Every test starts with no Steam known to the computer and leaves none behind.
class SteamDiscovery : public testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }

  // This is a real system folder, not the scratch folder, which is why Forget removes it as well.
  static std::wstring ProgramFilesSteam() { return JoinPath(KnownFolder(FOLDERID_ProgramFilesX86), L"Steam"); }

  // Both machine views are cleared because one test writes the 64-bit view on purpose to show that
  // it is ignored.
  static void Forget() {
    DeleteValue(HKEY_CURRENT_USER, kUserSteamKey, L"SteamExe");
    DeleteValue(HKEY_LOCAL_MACHINE, kMachineSteamKey, L"InstallPath", KEY_WOW64_32KEY);
    DeleteValue(HKEY_LOCAL_MACHINE, kMachineSteamKey, L"InstallPath", KEY_WOW64_64KEY);
    testing_support::RemoveTree(ProgramFilesSteam());
  }

  // A Steam folder with steam.exe in the scratch folder.
  std::wstring MakeSteam(const std::wstring& name = L"Steam") {
    const std::wstring folder = scratch_ / name;
    WriteBytes(JoinPath(folder, L"steam.exe"), "MZ");
    return folder;
  }

  ScratchFolder scratch_;
};

TEST_F(SteamDiscovery, FindSteamExeTriesTheUserValueThenTheMachineValueThenProgramFiles) {
  // With no values and no folder, both lookups are empty.
  EXPECT_EQ(FindSteamExe(), L"");
  EXPECT_EQ(SteamFolder(), L"");

  const std::wstring installed = MakeSteam(L"Installed Steam");
  SetString(HKEY_LOCAL_MACHINE, kMachineSteamKey, L"InstallPath", installed, KEY_WOW64_64KEY);
  EXPECT_EQ(FindSteamExe(), L"") << "the machine value is read in the 32-bit view only";

  // The forward slashes and the trailing slash are normalised: the result is <installed>\steam.exe
  // with backslashes.
  SetString(HKEY_LOCAL_MACHINE, kMachineSteamKey, L"InstallPath", ForwardSlashes(installed) + L"/", KEY_WOW64_32KEY);
  EXPECT_EQ(FindSteamExe(), installed + L"\\steam.exe");

  // Steam writes its own path with forward slashes and in lower case.
  const std::wstring user = MakeSteam(L"User Steam");
  // The user value wins over the machine value set above.
  SetString(HKEY_CURRENT_USER, kUserSteamKey, L"SteamExe", ToLower(ForwardSlashes(user + L"\\steam.exe")));
  // The user value's lower case is kept; only its slashes are turned round.
  EXPECT_EQ(FindSteamExe(), ToLower(user + L"\\steam.exe"));
  EXPECT_EQ(SteamFolder(), ToLower(user));

  // A user value naming a missing program falls through to the machine value.
  SetString(HKEY_CURRENT_USER, kUserSteamKey, L"SteamExe", scratch_ / L"gone\\steam.exe");
  // The user value names a missing file, so the machine value's install is found again.
  EXPECT_EQ(FindSteamExe(), installed + L"\\steam.exe");

  // A machine value naming a folder without steam.exe falls through to Program Files (x86).
  SetString(HKEY_LOCAL_MACHINE, kMachineSteamKey, L"InstallPath", scratch_ / L"empty", KEY_WOW64_32KEY);
  // Program Files (x86) has no steam.exe yet, so the whole search comes up empty.
  EXPECT_EQ(FindSteamExe(), L"");
  WriteBytes(JoinPath(ProgramFilesSteam(), L"steam.exe"), "MZ");
  EXPECT_EQ(FindSteamExe(), JoinPath(ProgramFilesSteam(), L"steam.exe"));

  // With no values at all, Program Files (x86) still finds it.
  Forget();
  // Forget removed the Program Files folder, so steam.exe is written there again.
  WriteBytes(JoinPath(ProgramFilesSteam(), L"steam.exe"), "MZ");
  EXPECT_EQ(FindSteamExe(), JoinPath(ProgramFilesSteam(), L"steam.exe"));
}

TEST_F(SteamDiscovery, FindGameFolderSearchesSteamThenItsLibraries) {
  const std::wstring steam = MakeSteam();
  SetString(HKEY_CURRENT_USER, kUserSteamKey, L"SteamExe", steam + L"\\steam.exe");
  const std::wstring first = scratch_ / L"Library One";
  const std::wstring second = scratch_ / L"Library Two";
  std::wstring escapedFirst;
  // Doubles each backslash, as Steam escapes paths in VDF text. The second library uses forward
  // slashes and a trailing slash instead, so both forms are covered.
  for (wchar_t c : first) escapedFirst += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
  WriteBytes(steam + L"\\steamapps\\libraryfolders.vdf",
             WideToUtf8(L"\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + escapedFirst + L"\"\n\t}\n\t\"1\"\n\t{\n"
                        L"\t\t\"path\"\t\t\"" + ForwardSlashes(second) + L"/\"\n\t}\n}\n"));
  // The same manifest name is used in every library searched.
  const std::wstring manifest = L"\\steamapps\\appmanifest_604118.acf";
  // No library has a manifest yet.
  EXPECT_EQ(FindGameFolder(), L"");

  // A manifest in the first library whose folder lacks the game does not end the search.
  WriteBytes(first + manifest, "\"AppState\"\n{\n\t\"InstallDir\"\t\t\"Velmora Here\"\n}\n");
  WriteBytes(first + L"\\steamapps\\common\\Velmora Here\\readme.txt", "no game");
  // The first library's manifest names a folder without VelmoraChronicles.exe, so that library is
  // passed over rather than ending the search.
  EXPECT_EQ(FindGameFolder(), L"");
  // The key is matched without case: "installdir" here, "InstallDir" in the first library.
  WriteBytes(second + manifest, "\"AppState\"\n{\n\t\"installdir\"\t\t\"Velmora Chronicles\"\n}\n");
  WriteBytes(second + L"\\steamapps\\common\\Velmora Chronicles\\VelmoraChronicles.exe", "MZ");
  EXPECT_EQ(FindGameFolder(), second + L"\\steamapps\\common\\Velmora Chronicles");

  // The first library wins once it has the game.
  WriteBytes(first + L"\\steamapps\\common\\Velmora Here\\VelmoraChronicles.exe", "MZ");
  // Libraries are searched in list order, so the first one holding the game is returned.
  EXPECT_EQ(FindGameFolder(), first + L"\\steamapps\\common\\Velmora Here");

  // Steam's own folder comes first; a manifest without "installdir", or with an empty one,
  // means the folder "Velmora Chronicles".
  for (const char* manifestText : {"\"AppState\"\n{\n\t\"name\"\t\t\"Velmora\"\n}\n", "\"installdir\" \"\"\n"}) {
    SCOPED_TRACE(manifestText);
    // Each pass overwrites the same manifest in Steam's folder; the game file written there makes
    // that folder win over both libraries.
    WriteBytes(steam + manifest, manifestText);
    WriteBytes(steam + L"\\steamapps\\common\\Velmora Chronicles\\VelmoraChronicles.exe", "MZ");
    EXPECT_EQ(FindGameFolder(), steam + L"\\steamapps\\common\\Velmora Chronicles");
  }
}

TEST_F(SteamDiscovery, UnreadableLibraryListLeavesSteamsOwnFolder) {
  const std::wstring steam = MakeSteam();
  SetString(HKEY_CURRENT_USER, kUserSteamKey, L"SteamExe", steam + L"\\steam.exe");
  const std::wstring list = steam + L"\\steamapps\\libraryfolders.vdf";
  const std::wstring library = scratch_ / L"Library";
  // The list is only a bare "path" line with no structure, and it still counts because values are
  // found line by line.
  WriteBytes(list, WideToUtf8(L"\"path\" \"" + ForwardSlashes(library) + L"\"\n"));
  WriteBytes(library + L"\\steamapps\\appmanifest_604118.acf", "\"installdir\" \"V\"\n");
  WriteBytes(library + L"\\steamapps\\common\\V\\VelmoraChronicles.exe", "MZ");
  EXPECT_EQ(FindGameFolder(), library + L"\\steamapps\\common\\V");

  // Opened with no sharing, so every other open of the list fails while this handle lives.
  UniqueFile locked(CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(locked.Valid());
  // Without the list, only Steam's own folder is searched, and it has no manifest, so the game in
  // the library is not found.
  EXPECT_EQ(FindGameFolder(), L"");
  // Closes the handle so the list can be overwritten next.
  locked.Reset();

  // Binary garbage is read without harm.
  WriteBytes(list, std::string("\xFF\xFE\x00\xD8\"\x00p\x00", 8));
  EXPECT_EQ(FindGameFolder(), L"");
}

TEST_F(SteamDiscovery, BoxHasSteamAccountReadsTheBoxsOwnLoginUsers) {
  ASSERT_TRUE(standin::InstallStandinPlatform());
  const std::wstring root = scratch_ / L"box root";
  // Points box 2's file root at the scratch folder, so its copies land where the test can write
  // them.
  standin::WriteIniValue(standin::SettingsIniPath(standin::kStandinPlatformFolder), L"VelmoraAccount2", L"FileRootPath",
                         L"\\??\\" + root);
  // With no Steam found there is no loginusers.vdf to look at.
  EXPECT_FALSE(BoxHasSteamAccount(2)) << "no Steam";

  const std::wstring steam = MakeSteam();
  SetString(HKEY_CURRENT_USER, kUserSteamKey, L"SteamExe", steam + L"\\steam.exe");
  // The computer's own Steam remembers an account; the box does not see it as its own.
  WriteBytes(steam + L"\\config\\loginusers.vdf", "\"users\"\n{\n\"1\"\n{\n\"AccountName\" \"host\"\n}\n}\n");
  // An account in the computer's own file does not count for the box.
  EXPECT_FALSE(BoxHasSteamAccount(2));

  const std::wstring boxCopy = BoxPath(2, steam + L"\\config\\loginusers.vdf");
  // rfind with position 0 tests for a prefix: the box copy must lie under the root set above.
  EXPECT_EQ(boxCopy.rfind(root + L"\\", 0), 0u) << WideToUtf8(boxCopy);
  // Only a non-empty AccountName counts: the expected result is true when at least one name is
  // set.
  struct Case {
    const char* what;
    std::string text;
    bool remembered;
  } cases[] = {
      {"one account", "\"users\"\n{\n\t\"7656\"\n\t{\n\t\t\"AccountName\"\t\t\"alice\"\n\t}\n}\n", true},
      {"only empty names", "\"users\"\n{\n\"1\"\n{\n\"AccountName\" \"\"\n}\n\"2\"\n{\n\"AccountName\" \"\"\n}\n}\n", false},
      {"an empty and a named one", "\"AccountName\" \"\"\n\"AccountName\" \"bob\"\n", true},
      {"no accounts", "\"users\"\n{\n}\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(boxCopy, c.text);
    EXPECT_EQ(BoxHasSteamAccount(2), c.remembered);
  }
  // Box 3 was given no file, so it has no account.
  EXPECT_FALSE(BoxHasSteamAccount(3));
  standin::UninstallStandinPlatform();
}

}  // namespace
