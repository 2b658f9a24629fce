#include <gtest/gtest.h>

#include <shlobj.h>

#include "shared/files.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/common/box_tag.h"
#include "standins/common/box_view.h"
#include "standins/common/command_line.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

TEST(StandinBoxView, CopiesMapBothWays) {
  // No folder is made under this root: both mappings work on the path text alone.
  const std::wstring root = L"C:\\Boxes\\B";
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  struct Case {
    std::wstring host, copy;
  } cases[] = {
      {profile + L"\\AppData\\Local\\x.txt", root + L"\\user\\current\\AppData\\Local\\x.txt"},
      {L"d:\\Games\\Steam\\ssfn1", root + L"\\drive\\D\\Games\\Steam\\ssfn1"},
      {L"C:\\Program Files (x86)\\Steam\\steam.exe", root + L"\\drive\\C\\Program Files (x86)\\Steam\\steam.exe"},
  };
  // Each case is checked both ways: host to copy, then the copy back to the host.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.host));
    EXPECT_EQ(standin::BoxCopyPath(root, c.host), c.copy);
    // Compared in lower case because the copy names the drive in upper case (drive\D for "d:"), so
    // the way back need not restore the host's own case.
    EXPECT_EQ(ToLower(standin::HostPathOfCopy(root, c.copy)), ToLower(c.host));
  }
  // A network path has no copy in a box: the result is empty.
  EXPECT_EQ(standin::BoxCopyPath(root, L"\\\\server\\share\\x"), L"");
  // A file lying directly in the box root, such as the whiteout list itself, is no copy of a host
  // path.
  EXPECT_EQ(standin::HostPathOfCopy(root, root + L"\\whiteouts.txt"), L"");
}

TEST(StandinBoxView, WhiteoutsAreAddedOnceAndRemoved) {
  testing_support::ScratchFolder scratch;
  standin::AddWhiteout(scratch.Path(), L"C:\\Steam\\config\\loginusers.vdf");
  // This differs from the first path only in case and slash style, so it counts as the same
  // whiteout: two entries, not three.
  standin::AddWhiteout(scratch.Path(), L"c:/steam/config/LOGINUSERS.vdf");
  standin::AddWhiteout(scratch.Path(), L"C:\\Steam\\ssfn1");
  EXPECT_EQ(standin::ReadWhiteouts(scratch.Path()).size(), 2u);
  // Lookups ignore case as well.
  EXPECT_TRUE(standin::IsWhitedOut(scratch.Path(), L"C:\\STEAM\\ssfn1"));
  standin::RemoveWhiteout(scratch.Path(), L"C:\\Steam\\ssfn1");
  EXPECT_FALSE(standin::IsWhitedOut(scratch.Path(), L"C:\\Steam\\ssfn1"));
  // Removing one whiteout leaves the others in place.
  EXPECT_TRUE(standin::IsWhitedOut(scratch.Path(), L"C:\\Steam\\config\\loginusers.vdf"));
}

TEST(StandinBoxView, WindowClassesAndTagsFollowTheBox) {
  // Cleared first, so a value left by the environment or another test cannot change the results.
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
  EXPECT_EQ(standin::BoxWindowClass(L"SDL_app"), L"SDL_app");
  // An untagged process has no box: the result is empty.
  EXPECT_EQ(standin::TaggedBox(GetCurrentProcessId()), L"");
  SetEnvironmentVariableW(L"CLST_BOX", L"VelmoraAccount3");
  EXPECT_EQ(standin::BoxWindowClass(L"SDL_app"), L"Sandbox:VelmoraAccount3:SDL_app");
  // The tag is taken from CLST_BOX as it stands when this is called.
  standin::TagOwnProcess();
  EXPECT_EQ(standin::TaggedBox(GetCurrentProcessId()), L"VelmoraAccount3");
  // Cleared so the tests after this one run outside any box.
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
}

// What a boxed stand-in program (Steam, the game) does through the box view: its writes,
// deletions and values stay in the box; outside the box the same calls act on the computer.
TEST(StandinBoxView, BoxedProgramsChangeOnlyTheBox) {
  testing_support::ScratchFolder scratch;
  // The box name carries the process id, so two test processes running at once use different boxes
  // and registry keys.
  const std::wstring box = L"T" + std::to_wstring(GetCurrentProcessId());
  const std::wstring host = scratch / L"Steam\\config\\loginusers.vdf";
  ASSERT_TRUE(testing_support::WriteBytes(host, "host"));
  const std::wstring subkey = L"Software\\VelmoraTests\\" + box;

  SetEnvironmentVariableW(L"CLST_BOX", box.c_str());
  const std::wstring root = standin::CurrentBoxRoot();
  EXPECT_EQ(root, standin::DefaultBoxRootOf(box));
  // While the box has no copy of its own, reads go to the host file.
  EXPECT_EQ(standin::BoxedPathForRead(host), host);  // nothing of its own yet

  // Asking to write makes the copy and fills it with the host's bytes first, as the next check
  // shows.
  const std::wstring copy = standin::BoxedPathForWrite(host);
  EXPECT_EQ(copy, standin::BoxCopyPath(root, host));
  EXPECT_EQ(testing_support::ReadBytes(copy), "host");  // copied in before writing
  ASSERT_TRUE(testing_support::WriteBytes(copy, "boxed"));
  EXPECT_EQ(standin::BoxedPathForRead(host), copy);

  // A delete in the box leaves the host file alone; afterwards the read path is empty, meaning the
  // file is hidden inside the box.
  EXPECT_TRUE(standin::BoxedDelete(host));
  EXPECT_FALSE(standin::BoxedFileExists(host));
  EXPECT_EQ(standin::BoxedPathForRead(host), L"");
  EXPECT_EQ(testing_support::ReadBytes(host), "host");

  EXPECT_TRUE(standin::WriteBoxedRegistryString(subkey, L"AutoLoginUser", L"boxed"));
  EXPECT_TRUE(standin::WriteBoxedRegistryDword(subkey, L"RememberPassword", 1));
  EXPECT_EQ(standin::ReadBoxedRegistryString(subkey, L"AutoLoginUser"), L"boxed");
  // The 7 is the default, returned only when no value is found; here the box's 1 is returned.
  EXPECT_EQ(standin::ReadBoxedRegistryDword(subkey, L"RememberPassword", 7), 1u);

  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
  // Outside the box the same calls see nothing written: the string is empty and the default 7
  // comes back.
  EXPECT_EQ(standin::ReadBoxedRegistryString(subkey, L"AutoLoginUser"), L"");
  EXPECT_EQ(standin::ReadBoxedRegistryDword(subkey, L"RememberPassword", 7), 7u);
  // The deletion in the box never touched the computer's file.
  EXPECT_TRUE(standin::BoxedFileExists(host));

  standin::RemoveBoxContents(L"", box);
  EXPECT_FALSE(FolderExists(root));
  // RegDeleteTreeW removes what lies below the key, and RegDeleteKeyW then removes the key itself.
  RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, subkey.c_str());
}

TEST(StandinCommandLine, SplitsWordsAndKeepsTheRestUnchanged) {
  const std::wstring line = L"\"C:\\Program Files\\Cloister\\Portal.exe\" /box:B /wait \"C:\\a b\\x.exe\"  -x \"y z\"";
  // Six words are expected: the program, /box:B, /wait, the quoted path, -x and "y z"; the
  // surrounding quotes are not part of a word's text.
  const std::vector<standin::Word> words = standin::SplitWords(line);
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(words[0].text, L"C:\\Program Files\\Cloister\\Portal.exe");
  EXPECT_EQ(words[3].text, L"C:\\a b\\x.exe");
  // The rest keeps its quotes but loses one separator: the line has two spaces after the quoted
  // path, and the result begins with one.
  EXPECT_EQ(standin::RestAfter(line, words[3].end), L" -x \"y z\"");
  EXPECT_EQ(standin::RestAfter(line, words[5].end), L"");
}

}  // namespace
