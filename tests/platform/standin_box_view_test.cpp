#include <gtest/gtest.h>

#include <shlobj.h>

#include "shared/paths.h"
#include "shared/text.h"
#include "standins/common/box_tag.h"
#include "standins/common/box_view.h"
#include "standins/common/command_line.h"
#include "tests/support/scratch.h"

namespace {

TEST(StandinBoxView, CopiesMapBothWays) {
  const std::wstring root = L"C:\\Boxes\\B";
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  struct Case {
    std::wstring host, copy;
  } cases[] = {
      {profile + L"\\AppData\\Local\\x.txt", root + L"\\user\\current\\AppData\\Local\\x.txt"},
      {L"d:\\Games\\Steam\\ssfn1", root + L"\\drive\\D\\Games\\Steam\\ssfn1"},
      {L"C:\\Program Files (x86)\\Steam\\steam.exe", root + L"\\drive\\C\\Program Files (x86)\\Steam\\steam.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.host));
    EXPECT_EQ(standin::BoxCopyPath(root, c.host), c.copy);
    EXPECT_EQ(ToLower(standin::HostPathOfCopy(root, c.copy)), ToLower(c.host));
  }
  EXPECT_EQ(standin::BoxCopyPath(root, L"\\\\server\\share\\x"), L"");
  EXPECT_EQ(standin::HostPathOfCopy(root, root + L"\\whiteouts.txt"), L"");
}

TEST(StandinBoxView, WhiteoutsAreAddedOnceAndRemoved) {
  testing_support::ScratchFolder scratch;
  standin::AddWhiteout(scratch.Path(), L"C:\\Steam\\config\\loginusers.vdf");
  standin::AddWhiteout(scratch.Path(), L"c:/steam/config/LOGINUSERS.vdf");
  standin::AddWhiteout(scratch.Path(), L"C:\\Steam\\ssfn1");
  EXPECT_EQ(standin::ReadWhiteouts(scratch.Path()).size(), 2u);
  EXPECT_TRUE(standin::IsWhitedOut(scratch.Path(), L"C:\\STEAM\\ssfn1"));
  standin::RemoveWhiteout(scratch.Path(), L"C:\\Steam\\ssfn1");
  EXPECT_FALSE(standin::IsWhitedOut(scratch.Path(), L"C:\\Steam\\ssfn1"));
  EXPECT_TRUE(standin::IsWhitedOut(scratch.Path(), L"C:\\Steam\\config\\loginusers.vdf"));
}

TEST(StandinBoxView, WindowClassesAndTagsFollowTheBox) {
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
  EXPECT_EQ(standin::BoxWindowClass(L"SDL_app"), L"SDL_app");
  EXPECT_EQ(standin::TaggedBox(GetCurrentProcessId()), L"");
  SetEnvironmentVariableW(L"CLST_BOX", L"VelmoraAccount3");
  EXPECT_EQ(standin::BoxWindowClass(L"SDL_app"), L"Sandbox:VelmoraAccount3:SDL_app");
  standin::TagOwnProcess();
  EXPECT_EQ(standin::TaggedBox(GetCurrentProcessId()), L"VelmoraAccount3");
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
}

TEST(StandinCommandLine, SplitsWordsAndKeepsTheRestUnchanged) {
  const std::wstring line = L"\"C:\\Program Files\\Cloister\\Portal.exe\" /box:B /wait \"C:\\a b\\x.exe\"  -x \"y z\"";
  const std::vector<standin::Word> words = standin::SplitWords(line);
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(words[0].text, L"C:\\Program Files\\Cloister\\Portal.exe");
  EXPECT_EQ(words[3].text, L"C:\\a b\\x.exe");
  EXPECT_EQ(standin::RestAfter(line, words[3].end), L" -x \"y z\"");
  EXPECT_EQ(standin::RestAfter(line, words[5].end), L"");
}

}  // namespace
