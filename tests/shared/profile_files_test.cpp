// Files in the user's profile written and deleted by a process with raised rights (every
// process under Wine reports itself elevated): never through a link, junction or second name
// that the user placed there. Wine shows a Linux symbolic link to a folder as a junction.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/profile_files.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// Runs a Linux program through Wine; such a process cannot be waited for, so callers wait for
// its effect instead.
bool StartLinuxProgram(std::wstring commandLine) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const UniqueHandle process(pi.hProcess), thread(pi.hThread);
  return true;
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

// A link at `link` to the folder `target`; on a busy machine the Linux ln may take a while.
bool LinkFolder(const std::wstring& target, const std::wstring& link) {
  if (testing_support::MakeUnixLink(target, link)) return true;
  return WaitUntil([&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Takes a link itself away, never what it leads to (Wine opens a link's target even when asked
// for the link itself, so the Linux rm does it); true when it is gone.
bool RemoveLinkItself(const std::wstring& link) {
  const std::string unix = testing_support::UnixPathOf(link);
  if (unix.empty() || !StartLinuxProgram(L"Z:\\bin\\rm -f \"" + std::wstring(unix.begin(), unix.end()) + L"\"")) {
    return false;
  }
  return WaitUntil([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

TEST(ProfileFiles, PathWithinTable) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool within;
    const char* why;
  };
  const Case cases[] = {
      {L"C:\\Users\\me\\AppData\\Local", L"C:\\Users\\me", true, "below"},
      {L"c:/users/ME/AppData", L"C:\\Users\\me\\", true, "case and separators aside"},
      {L"C:\\Users\\me", L"C:\\Users\\me", true, "the folder itself"},
      {L"C:\\Users\\meant\\AppData", L"C:\\Users\\me", false, "a longer name is another folder"},
      {L"C:\\Users", L"C:\\Users\\me", false, "above"},
      {L"D:\\Data", L"C:\\", false, "another drive"},
      {L"C:\\Data", L"C:\\", true, "below a drive's root"},
      {L"C:\\Data", L"", false, "no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PathWithin(c.path, c.folder), c.within);
  }
  // The checks start at the profile for the data folders in it.
  EXPECT_EQ(LinkCheckRoot(KnownFolder(FOLDERID_RoamingAppData)), KnownFolder(FOLDERID_Profile));
  EXPECT_EQ(LinkCheckRoot(L"Q:\\Elsewhere\\Data"), L"Q:\\Elsewhere\\Data");
}

TEST(ProfileFiles, FoldersAreHeldOnlyWhenNoneIsALink) {
  ScratchFolder scratch;
  ASSERT_TRUE(CreateFolders(scratch / L"real\\inner"));
  ASSERT_TRUE(LinkFolder(scratch / L"real", scratch / L"link"));
  HeldFolders held;
  EXPECT_TRUE(HoldFoldersWithoutLinks(scratch.Path(), scratch / L"real\\inner", false, &held));
  EXPECT_EQ(held.handles.size(), 3u) << "the root, real and inner";
  held = {};
  EXPECT_FALSE(HoldFoldersWithoutLinks(scratch.Path(), scratch / L"link\\inner", false, &held));
  EXPECT_TRUE(held.handles.empty());
  EXPECT_FALSE(HoldFoldersWithoutLinks(scratch.Path(), scratch / L"link\\new", true, &held));
  EXPECT_FALSE(FolderExists(scratch / L"real\\new")) << "nothing is made through a link";
  EXPECT_FALSE(HoldFoldersWithoutLinks(scratch.Path(), scratch / L"missing", false, &held));
  EXPECT_TRUE(HoldFoldersWithoutLinks(scratch.Path(), scratch / L"made\\below", true, &held));
  EXPECT_TRUE(FolderExists(scratch / L"made\\below"));
  EXPECT_FALSE(HoldFoldersWithoutLinks(scratch / L"real", scratch / L"made", true, &held)) << "not within the root";
  EXPECT_TRUE(RemoveLinkItself(scratch / L"link"));
}

TEST(ProfileFiles, DeletesTheFileAndEmptyFolderButNothingThroughALink) {
  ScratchFolder data;
  ScratchFolder elsewhere;
  ASSERT_TRUE(WriteBytes(elsewhere / L"settings.ini", "another program's settings"));
  struct Case {
    const wchar_t* folder;
    const char* why;
    std::function<void()> plant;
    bool fileGone;
    bool folderGone;
  };
  const std::wstring victim = elsewhere / L"settings.ini";
  const Case cases[] = {
      {L"plain", "the file and its folder go", [&] { ASSERT_TRUE(WriteBytes(data / L"plain\\settings.ini", "s")); },
       true, true},
      {L"shared", "a folder that holds more stays",
       [&] {
         ASSERT_TRUE(WriteBytes(data / L"shared\\settings.ini", "s"));
         ASSERT_TRUE(WriteBytes(data / L"shared\\other.txt", "o"));
       },
       true, false},
      {L"second-name", "a second name of another file goes, the other file stays",
       [&] {
         ASSERT_TRUE(CreateFolders(data / L"second-name"));
         ASSERT_TRUE(CreateHardLinkW((data / L"second-name\\settings.ini").c_str(), victim.c_str(), nullptr));
       },
       true, true},
      {L"junction", "a folder that is a link to another folder is not followed",
       [&] { ASSERT_TRUE(LinkFolder(elsewhere.Path(), data / L"junction")); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.plant();
    const std::wstring folder = data / c.folder;
    DeleteProfileFileAndFolder(data.Path(), folder, L"settings.ini");
    EXPECT_EQ(!FileExists(folder + L"\\settings.ini"), c.fileGone);
    EXPECT_EQ(GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES, c.folderGone);
    EXPECT_EQ(ReadBytes(victim), "another program's settings");
  }
  EXPECT_TRUE(RemoveLinkItself(data / L"junction"));
}

// The shared log's folder, moved aside for a test and put back after it.
class LogThroughLinks : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RunsWithRaisedRights()) << "under Wine every process runs elevated";
    folder_ = ParentFolder(LogFilePath());
    aside_ = folder_ + L".aside";
    hadFolder_ = FolderExists(folder_);
    if (hadFolder_) {
      ASSERT_TRUE(MoveFileExW(folder_.c_str(), aside_.c_str(), 0));
    }
  }
  void TearDown() override {
    const DWORD attributes = GetFileAttributesW(folder_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) RemoveLinkItself(folder_);
    testing_support::RemoveTree(folder_);
    if (hadFolder_) MoveFileExW(aside_.c_str(), folder_.c_str(), 0);
  }
  std::wstring folder_;
  std::wstring aside_;
  bool hadFolder_ = false;
};

// Regression: the log was opened by its path, so a link the user put at the log's folder or a
// second name of another file put at the log's name had an elevated process append to a file
// the user could not write.
TEST_F(LogThroughLinks, RaisedRightsNeverAppendThroughALinkOrSecondName) {
  ScratchFolder elsewhere;
  ASSERT_TRUE(WriteBytes(elsewhere / L"VelmoraDodududi.log", "not the log\r\n"));
  ASSERT_TRUE(LinkFolder(elsewhere.Path(), folder_));
  WriteLog(L"through the link");
  EXPECT_EQ(ReadBytes(elsewhere / L"VelmoraDodududi.log"), "not the log\r\n");
  ASSERT_TRUE(RemoveLinkItself(folder_));

  ASSERT_TRUE(CreateFolders(folder_));
  ASSERT_TRUE(CreateHardLinkW(LogFilePath().c_str(), (elsewhere / L"VelmoraDodududi.log").c_str(), nullptr));
  WriteLog(L"into a second name");
  EXPECT_EQ(ReadBytes(elsewhere / L"VelmoraDodududi.log"), "not the log\r\n");
  ASSERT_TRUE(DeleteFileW(LogFilePath().c_str()));

  // Its own plain file is written as ever.
  WriteLog(L"into the log");
  EXPECT_NE(ReadBytes(LogFilePath()).find("into the log\r\n"), std::string::npos);
}

}  // namespace
