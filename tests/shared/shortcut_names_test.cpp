// The file names of the per-character shortcuts, made from whatever the user typed as names.

#include <gtest/gtest.h>

#include "shared/shortcut_names.h"
#include "shared/text.h"

using namespace shared;  // the platform layer under test

namespace {

TEST(SafeFileNamePart, KeepsTheNameInsideOneFileName) {
  struct Case {
    std::wstring name;
    std::wstring part;
    const char* why;
  } cases[] = {
      {L"Ann", L"Ann", "a plain name stays"},
      {L"Zoë 北", L"Zoë 北", "letters of any language stay"},
      {L"..\\..\\Windows\\evil", L".._.._Windows_evil", "backslashes cannot climb out of the desktop"},
      {L"../x", L".._x", "nor can slashes"},
      {L"C:\\Users", L"C__Users", "a drive cannot be named"},
      {L"a<b>c:d\"e|f?g*h", L"a_b_c_d_e_f_g_h", "every character Windows refuses"},
      {L"Bo...", L"Bo", "trailing dots, which Windows drops and so could join two names"},
      {L"Bo . ", L"Bo", "trailing dots and spaces together"},
      {L"  Cy", L"Cy", "leading spaces"},
      {L"...", L"Character 3", "nothing left but dots"},
      {L"..", L"Character 3", "the parent folder's name"},
      {L"", L"Character 3", "nothing at all"},
      {L"CON", L"CON_", "a device name"},
      {L"lpt1.txt", L"lpt1.txt_", "a device name with an extension, in any letter case"},
      {L"nul ", L"nul_", "a device name with a space behind, which the trailing-space rule takes first"},
      {L"COM0", L"COM0", "COM0 names no device"},
      {L"Conan", L"Conan", "a name that begins like a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SafeFileNamePart(c.name, 3), c.part);
  }
}

TEST(CharacterShortcutFileNames, OneDistinctFileNamePerShownCharacter) {
  std::array<std::wstring, 8> names = {L"", L"Ann", L"Bo", L"ann", L"Bo?", L"Bo_", L"Eve", L""};
  const std::vector<std::wstring> files = CharacterShortcutFileNames(names, 5);
  ASSERT_EQ(files.size(), 6u);  // index 0 holds nothing
  EXPECT_EQ(files[0], L"");
  EXPECT_EQ(files[1], L"Velmora Chronicles - Ann.lnk");
  EXPECT_EQ(files[2], L"Velmora Chronicles - Bo.lnk");
  EXPECT_EQ(files[3], L"Velmora Chronicles - ann (3).lnk");  // the same file as Ann's on Windows
  EXPECT_EQ(files[4], L"Velmora Chronicles - Bo_.lnk");
  EXPECT_EQ(files[5], L"Velmora Chronicles - Bo_ (5).lnk");
  EXPECT_EQ(CharacterShortcutFileNames(names, 2).size(), 3u);
}

TEST(HasCharacterShortcutForm, OnlyThePrefixAndTheLinkExtension) {
  struct Case {
    std::wstring file;
    bool form;
  } cases[] = {
      {L"Velmora Chronicles - Ann.lnk", true},
      {L"Velmora Chronicles - Ann.LNK", true},
      {L"Velmora Chronicles - .lnk", false},
      {L"Velmora Chronicles - Ann.txt", false},
      {L"velmora chronicles - Ann.lnk", false},
      {L"Notes.lnk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.file));
    EXPECT_EQ(HasCharacterShortcutForm(c.file), c.form);
  }
}

TEST(CharacterOfPlayArguments, OnlyTheShortcutsOwnArguments) {
  EXPECT_EQ(CharacterOfPlayArguments(PlayArguments(2)), 2);
  EXPECT_EQ(CharacterOfPlayArguments(L"--play 6"), 6);
  EXPECT_EQ(CharacterOfPlayArguments(L"--play 7"), 0);
  EXPECT_EQ(CharacterOfPlayArguments(L"--play 2 --prepare-box"), 0);
  EXPECT_EQ(CharacterOfPlayArguments(L""), 0);
}

}  // namespace
