// The update's rules taken from values, and its moves of the installed files on real files in a
// scratch folder: when a started launcher counts as started, the version a program carries,
// the uninstall entry's version, and the install folder in every state an update can leave.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/command_line.h"
#include "setup/file_version.h"
#include "setup/install_layout.h"
#include "setup/launcher_start_rule.h"
#include "setup/update_files.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "tests/support/scratch.h"

using namespace setup;  // the setup program's code under test
using namespace shared;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

// Each case pairs a whole command line with the action ChooseSetupAction is expected to pick. The
// cases fix the ranking: "/install" and "/douninstall" beat "/update", "/update" beats "/S" and
// "/uninstall", and only a whole, unquoted, exact word counts as an option.
TEST(SetupUpdate, TheUpdateOptionIsChosenBelowTheTwoProcedures) {
  struct Case {
    const wchar_t* line;
    SetupAction action;
    const char* why;
  };
  const Case cases[] = {
      {L"/update", SetupAction::Update, "as the launcher starts it"},
      {L"/UPDATE", SetupAction::Update, "in any case"},
      {L"/S /update", SetupAction::Update, "a silent update is an update: it shows nothing anyway"},
      {L"/uninstall /update", SetupAction::Update, "never a removal page over an update"},
      {L"/install /update", SetupAction::Install, "\"/install\" wins over everything"},
      {L"/update /douninstall", SetupAction::DoUninstall, "the elevated copy's procedures come first"},
      {L"\"/update /S\"", SetupAction::InstallPage, "one quoted argument is no option"},
      {L"/updates", SetupAction::InstallPage, "a longer word is no option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both sides are cast to int so a failure message shows the enum's number rather than its raw
    // bytes.
    EXPECT_EQ(static_cast<int>(ChooseSetupAction(c.line)), static_cast<int>(c.action));
  }
  // An update must not be taken for a removal or a silent install by the code that branches on
  // those two tests.
  EXPECT_FALSE(IsRemoveAction(SetupAction::Update));
  EXPECT_FALSE(IsSilentAction(SetupAction::Update)) << "it is no silent install";
}

// Each case gives the start time, the current time, the time the window was first seen (0 for
// none) and whether the process has ended. The window must stay up 3000 ms: seen at t0+1000, it is
// still Waiting at t0+3999 and Started at t0+4000. Seen at t0+59500, it is Waiting at t0+61000
// past the minute and Started at t0+62500.
TEST(SetupUpdate, AStartedLauncherHasStartedOnceItsWindowHasStayedUp) {
  // A nonzero base keeps every real time apart from the 0 that means no window was seen.
  constexpr ULONGLONG t0 = 1000000;
  struct Case {
    LauncherStartSeen seen;
    LauncherStart verdict;
    const char* why;
  };
  const Case cases[] = {
      {{t0, t0, 0, false}, LauncherStart::Waiting, "just started"},
      {{t0, t0 + 59999, 0, false}, LauncherStart::Waiting, "no window yet, within the minute"},
      {{t0, t0 + 60000, 0, false}, LauncherStart::Failed, "no window within the minute"},
      {{t0, t0 + 500, 0, true}, LauncherStart::Failed, "it ended before its window came up"},
      {{t0, t0 + 2000, t0 + 1000, false}, LauncherStart::Waiting, "its window is up, not yet for long"},
      {{t0, t0 + 3999, t0 + 1000, false}, LauncherStart::Waiting, "a moment short of the settle time"},
      {{t0, t0 + 4000, t0 + 1000, false}, LauncherStart::Started, "its window stayed up while it ran"},
      {{t0, t0 + 4000, t0 + 1000, true}, LauncherStart::Failed, "it fell over after its window came up"},
      {{t0, t0 + 61000, t0 + 59500, false}, LauncherStart::Waiting,
       "a window that came up within the minute gets its settle time past it"},
      {{t0, t0 + 62500, t0 + 59500, false}, LauncherStart::Started, "and then it has started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(static_cast<int>(JudgeLauncherStart(c.seen)), static_cast<int>(c.verdict));
  }
  // The 60000 ms no-window limit that the cases above reach at t0+60000.
  EXPECT_EQ(kLauncherStartLimitMs, 60000u) << "a minute, in every build";
}

// A VS_VERSIONINFO block as a resource compiler writes it: header, key, padding, fixed info.
std::string VersionBlock(DWORD productMs, DWORD productLs) {
  // 15 characters plus the terminator make 32 bytes; after the 6-byte header the key ends at byte
  // 38.
  constexpr wchar_t key[] = L"VS_VERSION_INFO";
  std::string block(6 + sizeof key, '\0');
  std::memcpy(block.data() + 6, key, sizeof key);
  // Rounds up to a multiple of 4, here 38 to 40, so the fixed information starts at offset 40,
  // where the signature tests below flip a byte.
  block.resize((block.size() + 3) & ~size_t{3}, '\0');
  VS_FIXEDFILEINFO info = {};
  info.dwSignature = 0xFEEF04BD;
  info.dwStrucVersion = 0x10000;
  info.dwFileVersionMS = productMs;
  info.dwFileVersionLS = productLs;
  info.dwProductVersionMS = productMs;
  info.dwProductVersionLS = productLs;
  block.append(reinterpret_cast<const char*>(&info), sizeof info);
  block.append(24, '\0');  // the string and translation blocks that follow, as far as this goes
  // Taken after every append so it covers the whole block: 40 + 52 + 24 = 116 bytes.
  const WORD length = static_cast<WORD>(block.size());
  const WORD valueLength = sizeof info;
  std::memcpy(block.data(), &length, 2);
  std::memcpy(block.data() + 2, &valueLength, 2);
  return block;
}

TEST(SetupUpdate, TheProductVersionIsReadFromTheVersionBlockOnly) {
  // MAKELONG takes the low word first, so the high words are 9 and 9 and the low words 1 and 0,
  // giving 9.1.9.0.
  const std::string good = VersionBlock(MAKELONG(1, 9), MAKELONG(0, 9));  // 9.1.9.0
  std::string wrongKey = good;
  wrongKey[6] = 'X';
  std::string wrongSignature = good;
  // Offset 40 is the first byte of dwSignature.
  wrongSignature[40] ^= 1;
  std::string shortValue = good;
  // Sets wValueLength to 10, less than the 52 bytes of VS_FIXEDFILEINFO.
  shortValue[2] = 10;
  std::string longerThanGiven = good;
  // Sets the high byte of wLength, so it claims 0x7F74 = 32628 bytes of a 116-byte block.
  longerThanGiven[1] = 0x7F;
  struct Case {
    std::string block;
    const wchar_t* version;
    const char* why;
  };
  const Case cases[] = {
      {good, L"9.1.9", "major, minor and patch; the fourth number is not shown"},
      {VersionBlock(MAKELONG(0, 1), MAKELONG(0, 1)), L"1.0.1", "zeros are numbers"},
      {VersionBlock(MAKELONG(65535, 65535), MAKELONG(0, 65535)), L"65535.65535.65535", "the largest numbers"},
      {good.substr(0, 40 + sizeof(VS_FIXEDFILEINFO) - 1), L"", "cut inside the fixed information"},
      {std::string(), L"", "nothing"},
      {wrongKey, L"", "another block's key"},
      {wrongSignature, L"", "no fixed-information signature"},
      {shortValue, L"", "a value too short for the fixed information"},
      {longerThanGiven, L"", "a length beyond the bytes given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ProductVersionOfBlock(c.block), c.version);
  }
  // A real program: this test program carries no version resource; a file that is no program
  // has none either.
  ScratchFolder folder;
  // Starts with the MZ mark but has no headers or resources behind it.
  ASSERT_TRUE(WriteBytes(folder / L"not-a-program.exe", "MZ but nothing else"));
  EXPECT_EQ(ProgramProductVersion(folder / L"not-a-program.exe"), L"");
  // A path with no file must also give an empty version, not an error.
  EXPECT_EQ(ProgramProductVersion(folder / L"missing.exe"), L"");
}

TEST(SetupUpdate, TheUninstallEntryShowsTheVersionItIsGiven) {
  for (const wchar_t* version : {L"9.9.9", L"1.1.0", L"1.2.10"}) {
    bool seen = false;
    for (const RegistryValue& value : UninstallEntryValues(L"C:\\Velmora", 1, version)) {
      if (value.name != L"DisplayVersion") continue;
      EXPECT_EQ(value.text, version);
      seen = true;
    }
    EXPECT_TRUE(seen);
  }
  // Relies on the third value of the entry being the one that holds the version.
  EXPECT_EQ(UninstallEntryValues(L"C:\\Velmora", 1, OwnProductVersion())[2].text, OwnProductVersion());
}

// The install folder's files as name=bytes, for comparing whole states.
std::vector<std::string> FolderState(const std::wstring& folder) {
  // Names come from UpdatedFileNames and suffixes in a fixed order, so two folders give equal
  // vectors only when the same forms exist with the same bytes, whatever the directory order.
  std::vector<std::string> state;
  for (const std::wstring& name : UpdatedFileNames()) {
    for (const wchar_t* suffix : {L"", kAsideSuffix, kNewSuffix, L".old"}) {
      const std::wstring path = JoinPath(folder, name + suffix);
      if (FileExists(path)) state.push_back(WideToUtf8(name + suffix) + "=" + ReadBytes(path));
    }
  }
  return state;
}

void Put(const std::wstring& folder, const std::wstring& name, const std::string& bytes) {
  // An ASSERT inside a helper returns only from the helper; the calling test carries on.
  ASSERT_TRUE(WriteBytes(JoinPath(folder, name), bytes));
}

TEST(SetupUpdate, ACutShortUpdateIsUndoneBeforeTheNextOne) {
  const std::wstring launcher = kLauncherFileName;
  const std::wstring notices = kNoticesFileName;
  const std::wstring uninstaller = kUninstallerFileName;
  struct File {
    std::wstring name;
    std::string bytes;
  };
  struct Case {
    std::vector<File> before;
    bool putBack;
    std::vector<File> after;
    const char* why;
  };
  // Each case gives the files left behind, whether RecoverInterruptedUpdate should report putting
  // the previous files back, and the files expected after it.
  const Case cases[] = {
      {{{launcher, "old"}, {notices, "old"}, {uninstaller, "old"}},
       false,
       {{launcher, "old"}, {notices, "old"}, {uninstaller, "old"}},
       "nothing was cut short: nothing changes"},
      {{{launcher, "new"}, {launcher + kAsideSuffix, "old"}, {notices, "new"}, {notices + kAsideSuffix, "old"},
        {uninstaller, "new"}, {uninstaller + kAsideSuffix, "old"}},
       true,
       {{launcher, "old"}, {notices, "old"}, {uninstaller, "old"}},
       "cut before the new launcher was seen to start: the previous files come back"},
      {{{launcher + kAsideSuffix, "old"}, {launcher + kNewSuffix, "new"}, {notices, "old"}, {uninstaller, "old"}},
       true,
       {{launcher, "old"}, {notices, "old"}, {uninstaller, "old"}},
       "cut between moving aside and putting in place"},
      {{{launcher, "old"}, {launcher + kNewSuffix, "new"}, {notices + kNewSuffix, "new"}, {uninstaller, "old"}},
       false,
       {{launcher, "old"}, {uninstaller, "old"}},
       "cut while the new files were written: they go"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchFolder folder;
    for (const File& file : c.before) Put(folder.Path(), file.name, file.bytes);
    // True only when aside copies existed and were restored; removing leftover new files alone
    // reports false.
    EXPECT_EQ(RecoverInterruptedUpdate(folder.Path()), c.putBack);
    ScratchFolder expected;
    for (const File& file : c.after) Put(expected.Path(), file.name, file.bytes);
    EXPECT_EQ(FolderState(folder.Path()), FolderState(expected.Path()));
  }
}

TEST(SetupUpdate, NewFilesThatCannotBeWrittenLeaveTheInstallAsItWas) {
  // This test program carries none of the setup's payloads, so the new launcher cannot be
  // written: nothing installed may have been moved.
  ScratchFolder folder;
  Put(folder.Path(), kLauncherFileName, "old launcher");
  Put(folder.Path(), kNoticesFileName, "old notices");
  Put(folder.Path(), kUninstallerFileName, "old uninstaller");
  const std::vector<std::string> before = FolderState(folder.Path());
  FileSwap swap;
  // The payloads are missing, so this must fail before any installed file is moved aside.
  EXPECT_FALSE(PutNewFilesInPlace(folder.Path(), &swap));
  EXPECT_EQ(FolderState(folder.Path()), before);
}

TEST(SetupUpdate, PuttingBackRestoresEveryFileAndDiscardingRemovesWhatWasAside) {
  ScratchFolder folder;
  const std::wstring launcher = folder / kLauncherFileName;
  Put(folder.Path(), kLauncherFileName, "new launcher");
  Put(folder.Path(), std::wstring(kLauncherFileName) + kAsideSuffix, "old launcher");
  Put(folder.Path(), std::wstring(kNoticesFileName) + kAsideSuffix, "old notices");  // its new one never placed
  Put(folder.Path(), std::wstring(kNoticesFileName) + kNewSuffix, "new notices");
  Put(folder.Path(), kUninstallerFileName, "old uninstaller");  // never moved aside
  FileSwap swap;
  // The two flags follow the files written above: the launcher was moved aside and its new one
  // placed, the notices moved aside but their new one not placed, the uninstaller neither.
  swap.files = {{kLauncherFileName, launcher, true, true},
                {kNoticesFileName, folder / kNoticesFileName, true, false},
                {kUninstallerFileName, folder / kUninstallerFileName, false, false}};
  // The expected state holds no new notices file, so putting back must also clear the one that was
  // never placed.
  EXPECT_TRUE(PutPreviousFilesBack(swap));
  ScratchFolder expected;
  Put(expected.Path(), kLauncherFileName, "old launcher");
  Put(expected.Path(), kNoticesFileName, "old notices");
  Put(expected.Path(), kUninstallerFileName, "old uninstaller");
  EXPECT_EQ(FolderState(folder.Path()), FolderState(expected.Path()));
  // After a full put back no file is left marked as aside or placed, so a second call has nothing
  // to undo.
  for (const SwappedFile& file : swap.files) {
    EXPECT_FALSE(file.placed);
    EXPECT_FALSE(file.asideMade);
  }

  // Something in the way that is no file (a folder someone made there): that previous file
  // stays aside, whole, and the caller is told.
  Put(folder.Path(), std::wstring(kNoticesFileName) + kAsideSuffix, "old notices");
  ASSERT_TRUE(DeleteFileW((folder / kNoticesFileName).c_str()));
  // A folder at the file's own path stops the aside copy from being moved back.
  ASSERT_TRUE(CreateDirectoryW((folder / kNoticesFileName).c_str(), nullptr));
  FileSwap blocked;
  blocked.files = {{kNoticesFileName, folder / kNoticesFileName, true, false}};
  EXPECT_FALSE(PutPreviousFilesBack(blocked));
  // The flag stays set so a later step still knows a previous file sits aside.
  EXPECT_TRUE(blocked.files[0].asideMade);
  EXPECT_EQ(ReadBytes(folder / kNoticesFileName + kAsideSuffix), "old notices");
  ASSERT_TRUE(RemoveDirectoryW((folder / kNoticesFileName).c_str()));

  // Once the update stands, what was kept aside goes, and only that.
  Put(folder.Path(), std::wstring(kUninstallerFileName) + kAsideSuffix, "old uninstaller");
  FileSwap stands;
  stands.files = {{kUninstallerFileName, folder / kUninstallerFileName, true, true}};
  DiscardPreviousFiles(stands);
  EXPECT_FALSE(FileExists(folder / kUninstallerFileName + kAsideSuffix));
  // Only the aside copy goes; the file in place, written earlier with these bytes, is kept.
  EXPECT_EQ(ReadBytes(folder / kUninstallerFileName), "old uninstaller");
}

}  // namespace
