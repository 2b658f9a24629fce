// The pure helpers of the release files: confined paths, scope filters, path splitting, and
// the folder helpers on real folders of the test environment.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "updater/crypto/hash.h"
#include "updater/documents/confined_path.h"
#include "updater/exit_code.h"
#include "updater/release/scope_filter.h"
#include "updater/staging/staging.h"
#include "updater/system/folder_tree.h"

using freshen::ExitCode;
using freshen::ResultOf;
using freshen::IsConfinedPath;
using freshen::MatchesFilter;
using freshen::ScopeFilterFor;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(ConfinedPath, RefusesEverythingThatLeavesTheFolder) {
  struct Case {
    const wchar_t* path;
    bool confined;
    bool confinedWithoutSubfolders;
  };
  const Case cases[] = {
      {L"ClstDll.dll", true, true},
      {L"32\\ClstDll.dll", true, false},
      {L"a\\b\\c.txt", true, false},
      {L".hidden", true, true},
      {L"a..b", true, true},
      {L"", false, false},
      {L"..", false, false},
      {L"..\\x.dll", false, false},
      {L"a\\..\\..\\x.dll", false, false},
      {L"a\\..", false, false},
      {L"...", false, false},         // the system drops trailing dots: it would be ".." or ""
      {L".. \\x.dll", false, false},  // and trailing blanks
      {L"x.dll.", false, false},
      {L"\\x.dll", false, false},             // rooted on the current drive
      {L"\\\\server\\share\\x.dll", false, false},  // UNC
      {L"\\\\?\\C:\\x.dll", false, false},    // device paths
      {L"\\??\\C:\\x.dll", false, false},
      {L"\\\\.\\PhysicalDrive0", false, false},
      {L"C:x.dll", false, false},             // drive-relative
      {L"C:\\Windows\\x.dll", false, false},
      {L"x.dll:stream", false, false},        // alternate data stream
      {L"a/b.dll", false, false},             // forward slashes
      {L"../x.dll", false, false},
      {L"a\\\\b.dll", false, false},          // empty segment
      {L"a\\", false, false},
      {L"CON", false, false},
      {L"con.txt", false, false},
      {L"a\\NUL", false, false},
      {L"Nul .dll", false, false},
      {L"COM1", false, false},
      {L"lpt9.log", false, false},
      {L"COM\u00B9", false, false},
      {L"CONIN$", false, false},
      {L"AUX\\x.dll", false, false},
      {L"CONSOLE.dll", true, true},           // only the exact device names
      {L"COM10", true, true},
      {L"x?.dll", false, false},
      {L"x*.dll", false, false},
      {L"x\t.dll", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "path [" << testing::PrintToString(std::wstring(c.path)) << "]");
    EXPECT_EQ(IsConfinedPath(c.path), c.confined);
    EXPECT_EQ(IsConfinedPath(c.path, false), c.confinedWithoutSubfolders);
  }
}

TEST(ScopeFilter, SelectsTheGroupsOfEachWord) {
  const std::wstring files[] = {L"ClstMsg.dll", L"languages.7z", L"ClstDll.dll", L"Presets.ini", L"ClstMan.exe",
                                L"32\\ClstDll.dll", L"ClstDrv.sys.sig", L"Contents1.txt", L"Contents12.txt",
                                L"CloisterTray.exe", L"clstdll.DLL", L"x\\ClstDll.dll"};
  struct Case {
    const wchar_t* scope;
    std::vector<std::wstring> selected;
  };
  const std::vector<std::wstring> all(std::begin(files), std::end(files));
  const std::vector<std::wstring> core = {L"ClstMsg.dll", L"languages.7z", L"ClstDll.dll", L"Presets.ini",
                                          L"32\\ClstDll.dll", L"ClstDrv.sys.sig", L"Contents1.txt",
                                          L"CloisterTray.exe", L"clstdll.DLL"};
  const Case cases[] = {
      {L"full", core},
      {L"core", core},
      {L"lang", {L"ClstMsg.dll", L"languages.7z"}},
      {L"meta", {L"ClstMsg.dll", L"languages.7z", L"Presets.ini"}},
      {L"tmpl", {L"Presets.ini"}},
      {L"Full", all},  // words are compared with case: no filter
      {L"other", all},
      {L"", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scope " << testing::PrintToString(std::wstring(c.scope)));
    const freshen::ScopeFilter filter = ScopeFilterFor(c.scope);
    std::vector<std::wstring> selected;
    for (const std::wstring& file : files) {
      if (MatchesFilter(filter, file)) selected.push_back(file);
    }
    EXPECT_EQ(selected, c.selected);
  }
}

TEST(ScopeFilter, SignatureFilesGoWithTheirFile) {
  const freshen::ScopeFilter filter = ScopeFilterFor(L"core");
  EXPECT_TRUE(MatchesFilter(filter, L"ClstDrv.sys.sig"));
  EXPECT_TRUE(MatchesFilter(filter, L"ClstDrv.sys"));
  EXPECT_FALSE(MatchesFilter(filter, L"ClstMan.exe.sig"));
  EXPECT_FALSE(MatchesFilter(filter, L".sig"));  // four characters: matched as it is
}

TEST(SplitPath, CutsAtTheLastBackslash) {
  using Parts = std::pair<std::wstring, std::wstring>;
  EXPECT_EQ(freshen::SplitPath(L"a.dll"), Parts(L"", L"a.dll"));
  EXPECT_EQ(freshen::SplitPath(L"32\\ClstDll.dll"), Parts(L"\\32", L"ClstDll.dll"));
  EXPECT_EQ(freshen::SplitPath(L"a\\b\\c"), Parts(L"\\a\\b", L"c"));
  EXPECT_EQ(freshen::SplitPath(L""), Parts(L"", L""));
}

TEST(FolderTree, CreatesEveryLevelAndDeletesOnlyWhatItMay) {
  ScratchFolder scratch;
  freshen::CreateSubfolders(scratch.Path(), L"a\\\\b\\c\\");
  EXPECT_TRUE(Exists(scratch / L"a\\b\\c"));
  freshen::CreateSubfolders(scratch.Path(), L"a\\b");  // existing folders are fine
  ASSERT_TRUE(WriteBytes(scratch / L"a\\b\\c\\f.txt", "x"));
  ASSERT_TRUE(WriteBytes(scratch / L"a\\g.txt", "y"));

  // Without a trailing backslash only an empty folder goes.
  EXPECT_FALSE(freshen::DeleteTree(scratch.Path(), L"\\a", true));
  // Files end the call unless they may be deleted.
  EXPECT_FALSE(freshen::DeleteTree(scratch.Path() + L"\\", L"a\\", false));
  EXPECT_TRUE(Exists(scratch / L"a\\g.txt"));
  EXPECT_TRUE(freshen::DeleteTree(scratch.Path() + L"\\", L"a\\", true));
  EXPECT_FALSE(Exists(scratch / L"a"));
}

TEST(FolderTree, NeverFollowsALinkAtTheTop) {
  // Regression: an addon's download folder that somebody had replaced with a link or junction
  // was listed through it, and what it pointed to was deleted.
  ScratchFolder scratch;
  const std::wstring target = scratch / L"elsewhere";
  freshen::CreateSubfolders(scratch.Path(), L"elsewhere\\inner");
  ASSERT_TRUE(WriteBytes(target + L"\\kept.dll", "kept"));
  ASSERT_TRUE(WriteBytes(target + L"\\inner\\kept.txt", "kept"));
  freshen::CreateSubfolders(scratch.Path(), L"downloads");
  ASSERT_TRUE(testing_support::MakeUnixLink(target, scratch / L"downloads\\addon"));
  const struct {
    const char* why;
    std::wstring base;
    std::wstring relative;
    bool deleteFiles;
  } cases[] = {
      {"the download folder of an addon", scratch / L"downloads\\", L"addon\\", true},
      {"an addon's folder removed when empty", scratch / L"downloads", L"\\addon", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // On Windows the link itself goes; Wine cannot open a Unix link as itself, so there it stays.
    if (freshen::DeleteTree(c.base, c.relative, c.deleteFiles)) {
      EXPECT_FALSE(Exists(scratch / L"downloads\\addon"));
    }
    EXPECT_EQ(testing_support::ReadBytes(target + L"\\kept.dll"), "kept");
    EXPECT_EQ(testing_support::ReadBytes(target + L"\\inner\\kept.txt"), "kept");
  }
}

TEST(Staging, RefusesFileListsWithPathsThatLeaveTheFolder) {
  // Regression: a path with ".." was joined to the staging folder and copied out of it.
  ScratchFolder scratch;
  const std::wstring from = scratch / L"from";
  const std::wstring secure = scratch / L"a\\b\\secure";
  freshen::CreateSubfolders(scratch.Path(), L"from\\a\\b\\secure");
  freshen::CreateSubfolders(scratch.Path(), L"a\\b\\secure");
  ASSERT_TRUE(WriteBytes(scratch / L"x.dll", "escaping bytes"));
  freshen::SFileMap files;
  freshen::SFile file;
  file.path = L"..\\x.dll";
  file.hash = freshen::HexDigest(freshen::HashBytes("escaping bytes"));
  file.url = L"https://localhost/x.dll";
  file.state = freshen::FileState::Downloaded;
  files[file.path] = file;
  EXPECT_FALSE(freshen::SecureFiles(from, secure, files));
  EXPECT_FALSE(Exists(scratch / L"a\\b\\x.dll"));
  files[file.path].state = freshen::FileState::ToDownload;
  EXPECT_EQ(freshen::DownloadFiles(scratch / L"a\\b\\secure", files), ResultOf(ExitCode::BadDownload));
  EXPECT_FALSE(Exists(scratch / L"a\\b\\x.dll"));
}

}  // namespace
