// The file names of the per-character shortcuts, made from whatever the user typed as names.

#include <gtest/gtest.h>

#include "shared/shortcut_names.h"
#include "shared/text.h"

using namespace shared;  // the platform layer under test

namespace {

// Each case passes 3 as the character number, so a name that leaves nothing usable falls back to
// "Character 3". The order of rules matters: "nul " loses its trailing space first, and only then
// is it seen as a device name and given "_". "COM0" and "Conan" stay as typed, so only whole
// device names, with or without an extension, are marked.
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
    // Tags any failure with the case's reason, so a broken row can be found in the loop's output.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SafeFileNamePart(c.name, 3), c.part);
  }
}

// Position i of the expected vector is character i's file, and the vector holds count + 1 entries.
// Collisions are compared after names are made into file names and without regard to case. In the
// second case "Bo?" becomes "Bo_" and stays plain as character 4, so the typed "Bo_" of character
// 5 collides with it and is marked. In the sixth case the plain name the third "Bo" would get, "Bo
// (character 3)", is already held, so it is marked a second time.
TEST(CharacterShortcutFileNames, NoneLooksLikeAnotherShortcutOfOurs) {
  const std::wstring p = L"Velmora Chronicles - ";
  struct Case {
    std::array<std::wstring, 8> names;
    int count;
    std::vector<std::wstring> files;  // index 0 holds nothing
    const char* why;
  } cases[] = {
      {{L"", L"Ann", L"Bo", L"", L"", L"", L"", L""}, 2, {L"", p + L"Ann.lnk", p + L"Bo.lnk"}, "distinct names stay"},
      {{L"", L"Ann", L"Bo", L"ann", L"Bo?", L"Bo_", L"Eve", L""},
       5,
       {L"", p + L"Ann.lnk", p + L"Bo.lnk", p + L"ann (character 3).lnk", p + L"Bo_.lnk", p + L"Bo_ (character 5).lnk"},
       "names alike in another letter case, or once made file names, are the same file on Windows"},
      {{L"", L"Two Characters", L"Bo", L"", L"", L"", L"", L""},
       2,
       {L"", p + L"Two Characters (character 1).lnk", p + L"Bo.lnk"},
       "regression: a character named like the setup's shortcut got the setup's own name"},
      {{L"", L"Ann", L"two characters", L"", L"", L"", L"", L""},
       2,
       {L"", p + L"Ann.lnk", p + L"two characters (character 2).lnk"},
       "the setup's name in another letter case"},
      {{L"", L"Bo", L"Bo", L"", L"", L"", L"", L""}, 2, {L"", p + L"Bo.lnk", p + L"Bo (character 2).lnk"},
       "two characters with the same name"},
      {{L"", L"Bo", L"Bo (character 3)", L"Bo", L"", L"", L"", L""},
       3,
       {L"", p + L"Bo.lnk", p + L"Bo (character 3).lnk", p + L"Bo (character 3) (character 3).lnk"},
       "a name that another character already holds in its marked form"},
      {{L"", L"Ann", L"Bo", L"Cy", L"", L"", L"", L""}, 2, {L"", p + L"Ann.lnk", p + L"Bo.lnk"},
       "characters above the count get none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CharacterShortcutFileNames(c.names, c.count), c.files);
  }
}

// The prefix must match exactly, including its letter case, while ".lnk" matches in any case. A
// name part is also required between them, so prefix plus ".lnk" alone does not count.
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

// PlayArguments must round-trip through the parser. "--play 6" is read but "--play 7" is not, so
// the accepted range ends at 6. Any extra argument, or none at all, gives 0, meaning no character.
TEST(CharacterOfPlayArguments, OnlyTheShortcutsOwnArguments) {
  EXPECT_EQ(CharacterOfPlayArguments(PlayArguments(2)), 2);
  EXPECT_EQ(CharacterOfPlayArguments(L"--play 6"), 6);
  EXPECT_EQ(CharacterOfPlayArguments(L"--play 7"), 0);
  EXPECT_EQ(CharacterOfPlayArguments(L"--play 2 --prepare-box"), 0);
  EXPECT_EQ(CharacterOfPlayArguments(L""), 0);
}

}  // namespace
