/*
 * Checks the path helpers. JoinPath, NormalizePath and ParentFolder are run against tables of
 * inputs. OwnExePath, KnownFolder and EnvironmentVariable are checked against the running test
 * program and the system.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "shared/paths.h"
#include "shared/text.h"

using namespace shared;  // the platform layer under test

namespace {

// JoinPath adds a backslash only when the base is not empty and does not already end in either
// kind of slash.
TEST(JoinPath, Table) {
  struct Case {
    std::wstring base, tail, result;
  } cases[] = {
      {L"", L"a", L"a"},
      {L"C:\\x\\", L"a", L"C:\\x\\a"},
      {L"C:\\x", L"a", L"C:\\x\\a"},
      {L"C:/x/", L"a", L"C:/x/a"},
      {L"C:\\x", L"\\a", L"C:\\x\\\\a"},  // the tail is never inspected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.base + L" + " + c.tail));
    EXPECT_EQ(JoinPath(c.base, c.tail), c.result);
  }
}

// NormalizePath turns forward slashes into backslashes and drops trailing separators, keeping only
// a root's one. ParentFolder instead works on the raw input, keeps slashes as written and cuts at
// the last separator. For an input ending in two slashes, the parent is that input minus its final
// slash.
TEST(NormalizeAndParent, Table) {
  struct Case {
    std::wstring input, normalized, parent;
  } cases[] = {
      {L"C:\\", L"C:\\", L"C:"},
      {L"C:\\\\", L"C:\\", L"C:\\"},
      {L"D:/Games/Steam//", L"D:\\Games\\Steam", L"D:/Games/Steam/"},
      {L"c:/program files (x86)/steam/steam.exe", L"c:\\program files (x86)\\steam\\steam.exe",
       L"c:/program files (x86)/steam"},
      {L"steam.exe", L"steam.exe", L""},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.input));
    EXPECT_EQ(NormalizePath(c.input), c.normalized);
    EXPECT_EQ(ParentFolder(c.input), c.parent);
  }
}

TEST(OwnExePath, NamesThisTestProgram) {
  const std::wstring path = OwnExePath();
  // The last four characters must be .exe, in any letter case.
  EXPECT_TRUE(StartsWithNoCase(path.substr(path.size() - 4), L".exe")) << WideToUtf8(path);
  EXPECT_NE(path.find(L"shared_text_tests"), std::wstring::npos);
}

TEST(KnownFolder, ResolvesTheFoldersTheSystemUses) {
  for (const KNOWNFOLDERID* id : {&FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_Profile,
                                  &FOLDERID_ProgramFilesX86}) {
    const std::wstring path = KnownFolder(*id);
    EXPECT_GE(path.size(), 3u);
    // Each known folder must be a drive path, so its second character is a colon.
    EXPECT_EQ(path[1], L':');
  }
  const std::wstring local = KnownFolder(FOLDERID_LocalAppData);
  // The local application data folder must lie within the profile folder.
  EXPECT_TRUE(StartsWithNoCase(local, KnownFolder(FOLDERID_Profile)));
}

TEST(EnvironmentVariable, MissingEmptyAndTooLong) {
  SetEnvironmentVariableW(L"VD_TEST_SHORT", L"value");
  EXPECT_EQ(EnvironmentVariable(L"VD_TEST_SHORT"), L"value");
  EXPECT_EQ(EnvironmentVariable(L"VD_TEST_MISSING_XYZ"), L"");
  SetEnvironmentVariableW(L"VD_TEST_EMPTY", L"");
  EXPECT_EQ(EnvironmentVariable(L"VD_TEST_EMPTY"), L"");
  // A 2047-character value comes back whole, but a 2048-character one reads as empty instead of
  // being cut.
  const std::wstring fits(2047, L'x');
  SetEnvironmentVariableW(L"VD_TEST_LONG", fits.c_str());
  EXPECT_EQ(EnvironmentVariable(L"VD_TEST_LONG"), fits);
  const std::wstring tooLong(2048, L'x');
  SetEnvironmentVariableW(L"VD_TEST_LONG", tooLong.c_str());
  EXPECT_EQ(EnvironmentVariable(L"VD_TEST_LONG"), L"");
}

}  // namespace
