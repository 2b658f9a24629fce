// Where a run's downloads and stored documents go: the choice on values.
#include <gtest/gtest.h>

#include "updater/system/folders.h"

using namespace freshen;

namespace {

TEST(TempFolderChoice, TheDefaultIsKeptOnlyWhereNobodyElseCanSteerIt) {
  const std::wstring secure = L"C:\\Windows\\Temp\\cloister-updater";
  const std::wstring secured = L"C:\\Windows\\Temp\\cloister-updater-downloads";
  const std::wstring userTemp = L"C:\\Users\\ann\\AppData\\Local\\Temp\\";
  struct Case {
    const char* why;
    // Facts are filled by position: the given folder, the run's temporary folder, the secure
    // folder, then flags. Only the elevated cases set a sixth flag; the others leave it at its
    // default.
    TempFolderFacts facts;
    TempFolderChoice expected;
  };
  // A folder given with /temp: is used as given, less one trailing backslash, unless it is the
  // secure folder. Otherwise the default is the temporary folder plus cloister-updater. The
  // secured -downloads folder replaces it when the run is SYSTEM or elevated, when the temporary
  // folder is shared, or when the default equals the secure folder in any case.
  const Case cases[] = {
      {"an ordinary run keeps the default under its own temporary folder",
       {L"", userTemp, secure, false, false},
       {userTemp + L"cloister-updater", false}},
      {"regression: as SYSTEM the default was the secure folder itself, so staging copied each "
       "download onto itself",
       {L"", L"C:\\Windows\\Temp\\", secure, true, true},
       {secured, true}},
      {"as SYSTEM, even with a temporary folder that looks private",
       {L"", L"C:\\Windows\\SystemTemp\\", secure, true, false},
       {secured, true}},
      {"regression: an elevated run kept its downloads and documents in its user's own temporary "
       "folder, which that user's programs without raised rights write into",
       {L"", userTemp, secure, false, false, true},
       {secured, true}},
      {"an elevated run given a folder with /temp: uses it as given",
       {L"D:\\updates", userTemp, secure, false, false, true},
       {L"D:\\updates", false}},
      {"a temporary folder that other users may write into",
       {L"", L"C:\\Temp\\", secure, false, true},
       {secured, true}},
      {"the default would be the secure folder, written in other case",
       {L"", L"c:\\windows\\TEMP\\", secure, false, false},
       {secured, true}},
      {"a folder given with /temp: is used as given, also as SYSTEM",
       {L"D:\\updates\\", L"C:\\Windows\\Temp\\", secure, true, true},
       {L"D:\\updates", false}},
      {"a folder given with /temp: is used as given in a shared temporary folder",
       {L"C:\\Temp\\mine", L"C:\\Temp\\", secure, false, true},
       {L"C:\\Temp\\mine", false}},
      {"but a given folder that is the secure folder would be staged onto itself",
       {L"C:\\WINDOWS\\Temp\\cloister-updater\\", userTemp, secure, false, false},
       {secured, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const TempFolderChoice choice = ChooseTempFolder(c.facts);
    EXPECT_EQ(choice.path, c.expected.path);
    EXPECT_EQ(choice.secured, c.expected.secured);
  }
}

TEST(TempFolderChoice, TheSecuredFolderLiesBesideTheSecureFolder) {
  // The secured folder is the secure folder's path with -downloads appended. It is a sibling and
  // never the same folder, so staging never copies a download onto itself.
  EXPECT_EQ(SecuredTempFolder(L"C:\\Windows\\Temp\\cloister-updater"),
            L"C:\\Windows\\Temp\\cloister-updater-downloads");
  EXPECT_FALSE(SameFolder(SecuredTempFolder(SecureFolder()), SecureFolder()));
}

TEST(SameFolder, IgnoresCaseAndTrailingBackslashesOnly) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  // The comparison ignores case and any number of trailing backslashes. A longer name or a
  // subfolder differs, and two empty paths count as the same.
  const Case cases[] = {
      {L"C:\\Windows\\Temp", L"c:\\WINDOWS\\temp", true},
      {L"C:\\Windows\\Temp\\", L"C:\\Windows\\Temp", true},
      {L"C:\\Windows\\Temp\\\\", L"C:\\Windows\\Temp", true},
      {L"C:\\Windows\\Temp", L"C:\\Windows\\Temp2", false},
      {L"C:\\Windows\\Temp\\x", L"C:\\Windows\\Temp", false},
      {L"", L"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.a) + L" | " + c.b);
    EXPECT_EQ(SameFolder(c.a, c.b), c.same);
  }
}

}  // namespace
