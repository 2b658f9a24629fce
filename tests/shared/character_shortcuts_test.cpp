// The per-character shortcuts made, renamed and removed for real in a folder standing in for
// the desktop, and read back through the shell's own link object.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "shared/character_shortcuts.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "tests/support/scratch.h"
#include "ui/com.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ScratchFolder;

// The three things a character shortcut is checked for after being read back from disk.
struct LinkRead {
  std::wstring target;
  std::wstring arguments;
  std::wstring icon;
};

// Loads the .lnk through the shell's link object and its IPersistFile; if creating or loading
// fails, every field stays empty, so a file that is no link compares as empty strings.
// SLGP_RAWPATH asks for the stored path without expanding environment strings, and the icon index
// is read but not kept.
LinkRead ReadLink(const std::wstring& path) {
  LinkRead read;
  ui::UniqueCom<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put())))) {
    return read;
  }
  ui::UniqueCom<IPersistFile> file;
  if (FAILED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
      FAILED(file.Get()->Load(path.c_str(), STGM_READ))) {
    return read;
  }
  wchar_t text[MAX_PATH] = {};
  link.Get()->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  read.target = text;
  link.Get()->GetArguments(text, MAX_PATH);
  read.arguments = text;
  int index = 0;
  link.Get()->GetIconLocation(text, MAX_PATH, &index);
  read.icon = text;
  return read;
}

// Plain files only, sorted so they can be compared with the sorted lists in the tests; a folder
// that cannot be searched gives an empty list.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(entry.cFileName);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// COM is started per test on a single-threaded apartment because ReadLink creates the shell link
// object.
class CharacterShortcutsTest : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }

  // Names go into slots from 1 up, so the second name sits in slot 2 and its shortcut is expected
  // to carry "--play 2".
  Settings Named(int count, const std::vector<std::wstring>& names) {
    Settings settings;
    settings.characterCount = count;
    for (size_t i = 0; i < names.size(); ++i) settings.names[i + 1] = names[i];
    settings.characterShortcuts = true;
    return settings;
  }

  ScratchFolder desktop;
  // The test program's own path serves as the launcher, and each shortcut's target and icon are
  // checked against it.
  const std::wstring launcher = OwnExePath();
};

TEST_F(CharacterShortcutsTest, MadeRenamedAndRemovedWithTheSettings) {
  // Someone else's file of the same form, and the setup's shortcut, are never touched.
  ASSERT_TRUE(WriteWholeFile(desktop / L"Velmora Chronicles - Notes.lnk", "not a link"));
  ASSERT_TRUE(WriteWholeFile(desktop / L"Velmora Chronicles - Two Characters.lnk", "the setup's"));

  SyncCharacterShortcuts(desktop.Path(), Named(2, {L"Ann", L"Bo"}), launcher);
  EXPECT_EQ(FilesIn(desktop.Path()),
            (std::vector<std::wstring>{L"Velmora Chronicles - Ann.lnk", L"Velmora Chronicles - Bo.lnk",
                                       L"Velmora Chronicles - Notes.lnk", L"Velmora Chronicles - Two Characters.lnk"}));
  const LinkRead bo = ReadLink(desktop / L"Velmora Chronicles - Bo.lnk");
  EXPECT_EQ(bo.arguments, L"--play 2");
  EXPECT_EQ(bo.target, launcher);
  EXPECT_EQ(bo.icon, launcher);

  // Bo is renamed and a third character comes: the old name goes, the new ones come.
  SyncCharacterShortcuts(desktop.Path(), Named(3, {L"Ann", L"Brannoc", L"Cy"}), launcher);
  EXPECT_EQ(FilesIn(desktop.Path()),
            (std::vector<std::wstring>{L"Velmora Chronicles - Ann.lnk", L"Velmora Chronicles - Brannoc.lnk",
                                       L"Velmora Chronicles - Cy.lnk", L"Velmora Chronicles - Notes.lnk",
                                       L"Velmora Chronicles - Two Characters.lnk"}));
  EXPECT_EQ(ReadLink(desktop / L"Velmora Chronicles - Cy.lnk").arguments, L"--play 3");

  // Two characters swap names: each shortcut follows its character.
  SyncCharacterShortcuts(desktop.Path(), Named(3, {L"Brannoc", L"Ann", L"Cy"}), launcher);
  EXPECT_EQ(ReadLink(desktop / L"Velmora Chronicles - Brannoc.lnk").arguments, L"--play 1");
  EXPECT_EQ(ReadLink(desktop / L"Velmora Chronicles - Ann.lnk").arguments, L"--play 2");

  // The switch goes off: all of them go, the others stay.
  Settings off = Named(3, {L"Brannoc", L"Ann", L"Cy"});
  off.characterShortcuts = false;
  SyncCharacterShortcuts(desktop.Path(), off, launcher);
  EXPECT_EQ(FilesIn(desktop.Path()), (std::vector<std::wstring>{L"Velmora Chronicles - Notes.lnk",
                                                                 L"Velmora Chronicles - Two Characters.lnk"}));
}

TEST_F(CharacterShortcutsTest, NamesThatAreNoFileNamesStayOnTheDesktop) {
  ScratchFolder outside;
  // Climbs out of the desktop into the other scratch folder, as both scratch folders share one
  // parent.
  const std::wstring climbing = L"..\\" + outside.Path().substr(outside.Path().find_last_of(L'\\') + 1) + L"\\x";
  // Expected: the slash becomes an underscore, the device name CON gets an underscore after it,
  // the trailing dots go, and the climbing name stays inside the desktop.
  SyncCharacterShortcuts(desktop.Path(), Named(4, {L"a/b", climbing, L"CON", L"Eve..."}), launcher);
  EXPECT_TRUE(FilesIn(outside.Path()).empty());
  const std::vector<std::wstring> made = FilesIn(desktop.Path());
  ASSERT_EQ(made.size(), 4u);
  EXPECT_TRUE(std::find(made.begin(), made.end(), L"Velmora Chronicles - a_b.lnk") != made.end());
  EXPECT_TRUE(std::find(made.begin(), made.end(), L"Velmora Chronicles - CON_.lnk") != made.end());
  EXPECT_TRUE(std::find(made.begin(), made.end(), L"Velmora Chronicles - Eve.lnk") != made.end());
  // Every shortcut found, the climbing one included, lies directly in the desktop folder.
  for (const CharacterShortcut& shortcut : FindCharacterShortcuts(desktop.Path())) {
    EXPECT_EQ(ParentFolder(shortcut.path), desktop.Path());
  }

  // Only shortcuts were made in this folder, so after removing them it must be empty.
  RemoveCharacterShortcuts(desktop.Path());
  EXPECT_TRUE(FilesIn(desktop.Path()).empty());
}

}  // namespace
