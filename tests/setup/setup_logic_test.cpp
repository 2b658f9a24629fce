// The setup program's decisions taken from values: options, the elevation result, the
// platform's uninstall command, the uninstall entry and what the page says.

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <functional>

#include "setup/command_line.h"
#include "setup/elevation.h"
#include "setup/file_digest.h"
#include "shared/fresh_folder.h"
#include "setup/hand_over.h"
#include "setup/held_file.h"
#include "setup/install_layout.h"
#include "setup/job_progress.h"
#include "setup/page_texts.h"
#include "setup/uninstall.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "shared/text.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "ui/page.h"
#include "velmora_version.h"

using namespace setup;  // the setup program's code under test
using namespace shared;

namespace {

TEST(SetupCommandLine, OptionsAreWholeArgumentsInAnyCaseAndPosition) {
  struct Case {
    const wchar_t* line;
    const wchar_t* option;
    bool found;
  };
  const Case cases[] = {
      {L"/install", L"/install", true},
      {L"/INSTALL", L"/install", true},
      {L"other /Uninstall", L"/uninstall", true},
      {L"/uninstall /s", L"/S", true},
      {L"\"/S\"", L"/S", true},
      {L"", L"/S", false},
      {L"/S", L"x", false},  // the stand-in program name is never an argument
      {L"/installer", L"/install", false},
      {L"-install", L"/install", false},
      {L"\"/uninstall /S\"", L"/S", false},  // one quoted argument is not two options
  };
  for (const Case& c : cases) {
    // The wide line is narrowed one character at a time only for the failure message; every line
    // here is plain ASCII, so the trace shows it as written.
    SCOPED_TRACE(testing::Message() << "line [" << std::string(c.line, c.line + wcslen(c.line)) << "]");
    EXPECT_EQ(HasArg(c.line, c.option), c.found);
  }
}

// The table fixes the precedence ChooseSetupAction has to keep: "/install" beats everything, then
// "/douninstall", then "/uninstall" (silent when "/S" is also present). "/S" alone is a silent
// install, and anything else, unknown words included, falls back to the install page.
TEST(SetupCommandLine, ChoosesTheRunFromTheOptions) {
  struct Case {
    const wchar_t* line;
    SetupAction action;
  };
  const Case cases[] = {
      {L"", SetupAction::InstallPage},
      {L"unknown", SetupAction::InstallPage},
      {L"/S", SetupAction::SilentInstall},
      {L"/s", SetupAction::SilentInstall},
      {L"/uninstall", SetupAction::RemovePage},
      {L"/uninstall /S", SetupAction::SilentRemove},
      {L"/S /UNINSTALL", SetupAction::SilentRemove},
      {L"/install", SetupAction::Install},
      {L"/douninstall", SetupAction::DoUninstall},
      {L"/uninstall /S /install", SetupAction::Install},  // "/install" wins over everything
      {L"/douninstall /install", SetupAction::Install},
      {L"/uninstall /douninstall /S", SetupAction::DoUninstall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line [" << std::string(c.line, c.line + wcslen(c.line)) << "]");
    // Both sides are cast to int so that a mismatch prints as two numbers instead of raw enum
    // bytes.
    EXPECT_EQ(static_cast<int>(ChooseSetupAction(c.line)), static_cast<int>(c.action));
  }
  // The elevated copy gets the mode alone, never "/S".
  EXPECT_STREQ(ModeArgument(true), L"/douninstall");
  EXPECT_STREQ(ModeArgument(false), L"/install");
}

// SameFolder treats forward and back slashes alike, ignores case and one trailing separator, and
// still tells a folder apart from a longer name that begins with it ("...Dodududi2").
TEST(SetupCommandLine, SameFolderIgnoresCaseAndTrailingSeparators) {
  EXPECT_TRUE(SameFolder(L"C:\\Program Files\\Velmora Dodududi", L"c:\\program files\\VELMORA DODUDUDI\\"));
  EXPECT_TRUE(SameFolder(L"C:/Program Files/Velmora Dodududi", L"C:\\Program Files\\Velmora Dodududi"));
  EXPECT_FALSE(SameFolder(L"C:\\Users\\me\\AppData\\Local\\Temp", L"C:\\Program Files\\Velmora Dodududi"));
  EXPECT_FALSE(SameFolder(L"C:\\Program Files\\Velmora Dodududi2", L"C:\\Program Files\\Velmora Dodududi"));
}

// Only ERROR_CANCELLED maps to 12. The loop shows that success, a missing file, denied access, a
// bad handle and 740 all give 13, so even ERROR_SUCCESS is not treated as a special case.
TEST(SetupElevation, ADeclinedPromptIsTwelveEveryOtherFailureThirteen) {
  EXPECT_EQ(ElevationStartFailure(ERROR_CANCELLED), 12);
  for (DWORD error : {DWORD{ERROR_SUCCESS}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED},
                      DWORD{ERROR_INVALID_HANDLE}, DWORD{740} /* elevation required */}) {
    EXPECT_EQ(ElevationStartFailure(error), 13) << error;
  }
}

// SplitUninstallCommand takes the first argument as the program and strips its quotes, then joins
// the rest with single spaces. In the fourth case the double space before "/x" becomes one, and
// "/D=C:\a b" loses its quotes. An empty line gives two empty strings.
TEST(SetupUninstall, SplitsThePlatformsUninstallCommand) {
  struct Case {
    const wchar_t* line;
    const wchar_t* program;
    const wchar_t* arguments;
  };
  const Case cases[] = {
      {L"\"C:\\Program Files\\Cloister\\Uninstall.exe\" /S", L"C:\\Program Files\\Cloister\\Uninstall.exe", L"/S"},
      {L"C:\\Cloister\\un.exe /S /remove", L"C:\\Cloister\\un.exe", L"/S /remove"},
      {L"\"C:\\Cloister\\un.exe\"", L"C:\\Cloister\\un.exe", L""},
      // Arguments come as they are split: their quotes are gone and none are added.
      {L"un.exe \"/D=C:\\a b\"  /x", L"un.exe", L"/D=C:\\a b /x"},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    const SplitCommand split = SplitUninstallCommand(c.line);
    EXPECT_EQ(split.program, c.program);
    EXPECT_EQ(split.arguments, c.arguments);
  }
}

// For a folder and a size in kilobytes, UninstallEntryValues yields exactly ten values in a fixed
// order. Text values are paths or names built from the folder. DWORD values carry their number
// with empty text. The quiet uninstall string is the plain one with " /S" added.
TEST(SetupInstall, UninstallEntryHoldsEveryValueInOrder) {
  const std::vector<RegistryValue> values = UninstallEntryValues(L"C:\\Program Files\\Velmora Dodududi", 13772);
  struct Expected {
    const wchar_t* name;
    DWORD type;
    const wchar_t* text;
    DWORD number;
  };
  const Expected expected[] = {
      {L"DisplayName", REG_SZ, L"Velmora Dodududi (two Velmora Chronicles characters at once)", 0},
      {L"DisplayIcon", REG_SZ, L"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe", 0},
      {L"DisplayVersion", REG_SZ, kProductVersion, 0},
      {L"Publisher", REG_SZ, L"Lantern Fellowship", 0},
      {L"InstallLocation", REG_SZ, L"C:\\Program Files\\Velmora Dodududi", 0},
      {L"UninstallString", REG_SZ, L"\"C:\\Program Files\\Velmora Dodududi\\Uninstall.exe\" /uninstall", 0},
      {L"QuietUninstallString", REG_SZ, L"\"C:\\Program Files\\Velmora Dodududi\\Uninstall.exe\" /uninstall /S", 0},
      {L"NoModify", REG_DWORD, L"", 1},
      {L"NoRepair", REG_DWORD, L"", 1},
      {L"EstimatedSize", REG_DWORD, L"", 13772},
  };
  // ASSERT stops the test here, so the loop never indexes expected past the end when the result
  // has the wrong length.
  ASSERT_EQ(values.size(), std::size(expected));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name);
    EXPECT_EQ(values[i].type, expected[i].type) << i;
    EXPECT_EQ(values[i].text, expected[i].text);
    EXPECT_EQ(values[i].number, expected[i].number) << i;
  }
  // Pinning the version here means a version change must update this line too; the DisplayVersion
  // row follows the constant by itself.
  EXPECT_STREQ(kProductVersion, L"1.1.0");
}

// KilobytesFor rounds up: 1025 bytes give 2, and 14102528 bytes give exactly 13772 because 13772 ×
// 1024 = 14102528. The last input would round up to 0x100000000, so it is clamped to the largest
// REG_DWORD instead of wrapping to 0.
TEST(SetupInstall, EstimatedSizeIsTheInstalledFilesInWholeKilobytes) {
  struct Case {
    unsigned long long bytes;
    DWORD kb;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, "nothing installed"},
      {1, 1, "a started kilobyte counts in full"},
      {1024, 1, "exactly one"},
      {1025, 2, "one byte over"},
      {14102528, 13772, "about the size of the install"},
      {0xFFFFFFFFull * 1024 + 1, 0xFFFFFFFFu, "more than a REG_DWORD holds stays at its largest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(KilobytesFor(c.bytes), c.kb);
  }

  // Regression: the entry said 4096 whatever was installed. Only the three installed files
  // count: what else lies in the folder (a launcher moved aside) is not part of the install.
  testing_support::ScratchFolder folder;
  // The launcher is 3145728 + 5 bytes and the notices file is 700 bytes.
  ASSERT_TRUE(testing_support::WriteBytes(folder / kLauncherFileName, std::string(3 * 1024 * 1024 + 5, 'L')));
  ASSERT_TRUE(testing_support::WriteBytes(folder / kNoticesFileName, std::string(700, 'N')));
  // Together the two files are 3146433 bytes, which rounds up to 3073 KB. Rounding each file on
  // its own would give 3073 + 1 = 3074, so the expected 3 * 1024 + 1 shows that bytes are summed
  // before rounding.
  EXPECT_EQ(InstalledSizeKb(folder.Path()), 3 * 1024 + 1u) << "the uninstaller is missing and counts 0";
  ASSERT_TRUE(testing_support::WriteBytes(folder / kUninstallerFileName, std::string(10 * 1024 * 1024, 'U')));
  // The ".old" launcher is written beside the real files, and the check below leaves its 4096
  // bytes out of the expected sum.
  ASSERT_TRUE(testing_support::WriteBytes(folder / (std::wstring(kLauncherFileName) + L".old"), std::string(4096, 'O')));
  EXPECT_EQ(InstalledSizeKb(folder.Path()), KilobytesFor(3 * 1024 * 1024 + 5 + 700 + 10 * 1024 * 1024));
  // A folder that does not exist yields 0, not an error value.
  EXPECT_EQ(InstalledSizeKb(folder / L"missing"), 0u);
}

// RandomFolderName appends a dash and sixteen characters to the prefix, and two calls give
// different names. CreateFreshFolder must make a new folder next to an occupied one and return
// empty when the parent is a file.
TEST(SetupFreshFolder, NamesAreRandomAndAnExistingFolderIsNeverTaken) {
  const std::wstring a = RandomFolderName(L"VelmoraDodududi-setup");
  const std::wstring b = RandomFolderName(L"VelmoraDodududi-setup");
  EXPECT_EQ(a.size(), std::wstring(L"VelmoraDodududi-setup-").size() + 16);
  EXPECT_EQ(a.rfind(L"VelmoraDodududi-setup-", 0), 0u);
  EXPECT_NE(a, b);

  testing_support::ScratchFolder scratch;
  // The fixed name an earlier version used, filled by someone else, stays untouched.
  ASSERT_TRUE(testing_support::WriteBytes(scratch / L"VelmoraDodududi-setup\\version.dll", "planted"));
  const std::wstring made = CreateFreshFolder(scratch.Path(), L"VelmoraDodududi-setup");
  ASSERT_FALSE(made.empty());
  // The made folder is not the bare prefix, so the planted version.dll is not inside it.
  EXPECT_NE(made, scratch / L"VelmoraDodududi-setup");
  EXPECT_TRUE(FolderExists(made));
  EXPECT_FALSE(FileExists(made + L"\\version.dll"));
  // Calling again with the same parent and prefix makes yet another folder rather than returning
  // the first.
  EXPECT_NE(CreateFreshFolder(scratch.Path(), L"VelmoraDodududi-setup"), made);
  // A parent that cannot hold folders gives nothing.
  ASSERT_TRUE(testing_support::WriteBytes(scratch / L"file", "x"));
  EXPECT_TRUE(CreateFreshFolder(scratch / L"file", L"VelmoraDodududi-setup").empty());
}

// Regression: the copy was written with CopyFileW over whatever had its name, so a second name
// (hard link) of another file planted there had that file overwritten.
TEST(SetupHandOver, CopyIsNeverWrittenIntoSomethingOfItsName) {
  testing_support::ScratchFolder scratch;
  const std::wstring source = scratch / L"source.exe";
  ASSERT_TRUE(testing_support::WriteBytes(source, "MZ the program"));
  const std::wstring victim = scratch / L"victim.ini";
  ASSERT_TRUE(testing_support::WriteBytes(victim, "someone else's file"));
  // Each case first plants something under the target name: an ordinary file, a hard link to
  // victim, a symbolic link to victim, or a folder. WriteHeldCopy has to refuse every one of them.
  struct Case {
    const wchar_t* name;
    const char* why;
    std::function<bool(const std::wstring&)> plant;
  };
  const Case cases[] = {
      {L"file.exe", "a file that is there", [](const std::wstring& at) { return testing_support::WriteBytes(at, "x"); }},
      {L"hard-link.exe", "a second name of another file",
       [&](const std::wstring& at) { return CreateHardLinkW(at.c_str(), victim.c_str(), nullptr) != FALSE; }},
      {L"symbolic-link.exe", "a link to another file",
       [&](const std::wstring& at) { return testing_support::MakeUnixLink(victim, at); }},
      {L"folder.exe", "a folder", [](const std::wstring& at) { return CreateDirectoryW(at.c_str(), nullptr) != FALSE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::wstring target = scratch / c.name;
    ASSERT_TRUE(c.plant(target));
    // Reading the target before and after, and the victim afterwards, catches both a write through
    // the name and a write into the file it is linked to.
    const std::string before = testing_support::ReadBytes(target);
    // WriteHeldCopy returns a UniqueFile, so false here means no held handle came back.
    EXPECT_FALSE(WriteHeldCopy(source, target));
    EXPECT_EQ(testing_support::ReadBytes(target), before);
    EXPECT_EQ(testing_support::ReadBytes(victim), "someone else's file");
  }
}

// The copy is held from the moment it is written until it has started: it runs, but nobody can
// write it, delete it or put another file in its place meanwhile.
TEST(SetupHandOver, HeldCopyRunsButCannotBeChangedOrSwapped) {
  testing_support::ScratchFolder scratch;
  // The test copies its own executable, so the copy is a program that can really be started
  // further down.
  const std::wstring self = OwnExePath();
  const std::wstring copy = scratch / L"copy.exe";
  UniqueFile held = WriteHeldCopy(self, copy);
  ASSERT_TRUE(held);
  EXPECT_EQ(testing_support::ReadBytes(copy), testing_support::ReadBytes(self));

  // The writer asks for write access while sharing everything itself. ERROR_SHARING_VIOLATION
  // shows that the held handle's sharing mode is what refuses it.
  UniqueFile writer(CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer) << "opened for writing while held";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // While the copy is held, deleting it, moving another file onto its name and renaming it away
  // must all fail.
  EXPECT_FALSE(DeleteFileW(copy.c_str()));
  ASSERT_TRUE(testing_support::WriteBytes(scratch / L"other.exe", "MZ other"));
  EXPECT_FALSE(MoveFileExW((scratch / L"other.exe").c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(MoveFileExW(copy.c_str(), (scratch / L"moved.exe").c_str(), 0));
  EXPECT_EQ(testing_support::ReadBytes(copy), testing_support::ReadBytes(self));

  DWORD code = 1;
  // A filter that matches no test makes the copy start, run nothing and exit with 0, which proves
  // a held file can still be run.
  EXPECT_TRUE(RunProcess(copy, L"--gtest_filter=NoSuchTest", true, 60000, &code, nullptr, true));
  EXPECT_EQ(code, 0u) << "the held copy runs";
  // Only once Reset has closed the held handle can the copy be deleted.
  held.Reset();
  EXPECT_TRUE(DeleteFileW(copy.c_str()));
}

// Each case checks Sha256Hex against a published value, then checks that Sha256HexOfFile gives the
// same digest for those bytes written to disk. The 3 MiB + 17 byte case has no fixed digest and
// only has to agree.
TEST(SetupDigest, Sha256OfBytesAndOfAnOpenFile) {
  struct Case {
    std::string bytes;
    const char* digest;  // nullptr: only that the file's digest is the bytes' one
    const char* why;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "nothing"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "the standard's short example"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "the standard's million a's"},
      {std::string(3 * 1048576 + 17, 'x'), nullptr, "longer than one read"},
  };
  testing_support::ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string digest = Sha256Hex(c.bytes);
    if (c.digest) {
      EXPECT_EQ(digest, c.digest);
    }
    ASSERT_TRUE(testing_support::WriteBytes(scratch / L"file", c.bytes));
    UniqueFile file(CreateFileW((scratch / L"file").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    ASSERT_TRUE(file);
    // Wherever the file pointer stands, the whole file is hashed.
    SetFilePointer(file.Get(), 2, nullptr, FILE_BEGIN);
    EXPECT_EQ(Sha256HexOfFile(file.Get()), digest);
  }
}

// What a program of the same user may try on the file the setup is about to start with raised
// rights, and on its folder. Under Wine, which does not enforce access lists, only the held
// handles stop these; on Windows the locked folder's access list stops them as well.
TEST(SetupHeldFile, NoProgramCanChangeTheFileOrItsFolderWhileHeld) {
  testing_support::ScratchFolder scratch;
  const std::string bytes = "MZ the installer's bytes";
  HeldFile file;
  // MakeHeldFile writes the bytes into a new folder directly under scratch and fills HeldFile with
  // that folder, the file path and the open held handle.
  ASSERT_TRUE(MakeHeldFile(scratch.Path(), L"VelmoraDodududi-setup", L"installer.exe", false, bytes, Sha256Hex(bytes),
                           &file));
  EXPECT_TRUE(SameFolder(ParentFolder(file.folder), scratch.Path()));
  EXPECT_EQ(file.path, JoinPath(file.folder, L"installer.exe"));
  const std::wstring other = scratch / L"other.exe";
  ASSERT_TRUE(testing_support::WriteBytes(other, "MZ someone else's"));
  struct Attempt {
    const char* what;
    std::function<bool()> tried;  // true when it worked
  };
  // The attempts cover writing, replacing, renaming and deleting the file, and renaming or
  // removing its folder; every one is expected to fail.
  const Attempt attempts[] = {
      {"open the file for writing",
       [&] {
         return UniqueFile(CreateFileW(file.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr))
             .Valid();
       }},
      {"put another file in its place",
       [&] { return MoveFileExW(other.c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; }},
      {"rename the file", [&] { return MoveFileExW(file.path.c_str(), (scratch / L"moved.exe").c_str(), 0) != FALSE; }},
      {"delete the file", [&] { return DeleteFileW(file.path.c_str()) != FALSE; }},
      {"rename the folder",
       [&] { return MoveFileExW(file.folder.c_str(), (scratch / L"moved-folder").c_str(), 0) != FALSE; }},
      {"remove the folder", [&] { return RemoveDirectoryW(file.folder.c_str()) != FALSE; }},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    EXPECT_FALSE(attempt.tried());
  }
  // After all the attempts, the bytes on disk and the digest read through the held handle both
  // still match the original.
  EXPECT_EQ(testing_support::ReadBytes(file.path), bytes);
  EXPECT_EQ(Sha256HexOfFile(file.held.Get()), Sha256Hex(bytes));

  // RemoveHeldFileNow removes the file and its folder at once, with no later clean-up needed.
  RemoveHeldFileNow(file);
  EXPECT_FALSE(FolderExists(file.folder)) << "let go, the file and its folder go";
}

TEST(SetupHeldFile, BytesThatDoNotMatchTheirDigestAreNeitherKeptNorStarted) {
  testing_support::ScratchFolder scratch;
  const std::string bytes = "MZ the installer's bytes";
  struct Case {
    std::string digest;
    const char* why;
  };
  // Each digest here differs from the bytes' real one, so every call is expected to fail.
  const Case cases[] = {
      {Sha256Hex("MZ other bytes"), "another file's digest"},
      {"", "no digest"},
      {std::string(64, '0'), "zeros"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HeldFile file;
    EXPECT_FALSE(MakeHeldFile(scratch.Path(), L"VelmoraDodududi-setup", L"installer.exe", false, bytes, c.digest, &file));
    // A failed call leaves path empty, so callers can tell that nothing was written.
    EXPECT_TRUE(file.path.empty());
  }
  WIN32_FIND_DATAW found = {};
  // The wildcard search for folders with the prefix finds nothing, so no failed call leaves a
  // folder behind.
  UniqueFind find(FindFirstFileW((scratch / L"VelmoraDodududi-setup-*").c_str(), &found));
  EXPECT_FALSE(find) << "nothing is left of them";
}

// The file runs from its full path with the system folder as its working folder, so nothing in
// the folder it was written to, nor the setup's own working folder, is looked at for it.
TEST(SetupHeldFile, StartsByItsFullPathFromTheSystemFolder) {
  testing_support::ScratchFolder scratch;
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  // The shell's own bytes are put into a held file under another name, then started through
  // StartHeldFile.
  const std::string shell = testing_support::ReadBytes(JoinPath(system, L"cmd.exe"));
  ASSERT_FALSE(shell.empty());
  HeldFile file;
  ASSERT_TRUE(MakeHeldFile(scratch.Path(), L"held", L"shell.exe", false, shell, Sha256Hex(shell), &file));
  const std::wstring report = scratch / L"working folder.txt";
  DWORD code = 1;
  // The report path is quoted because the scratch folder and the file name contain spaces; cd
  // writes the current folder into it.
  ASSERT_TRUE(StartHeldFile(file, L"/c cd > \"" + report + L"\"", true, 60000, &code));
  EXPECT_EQ(code, 0u);
  std::string seen = testing_support::ReadBytes(report);
  while (!seen.empty() && (seen.back() == '\r' || seen.back() == '\n' || seen.back() == ' ')) seen.pop_back();
  EXPECT_TRUE(SameFolder(Utf8ToWide(seen), system)) << seen;
  // Reading the file back after the run shows it was unchanged while it ran.
  EXPECT_EQ(testing_support::ReadBytes(file.path), shell) << "held while it ran";
  RemoveHeldFileNow(file);
}

// The DACL entries of a security descriptor, as (well-known SID type, rights, ACE type and
// flags); -1 for a SID of another kind.
struct AceRead {
  // Holds a WELL_KNOWN_SID_TYPE value for the two types checked in ReadDacl, or -1 for any other
  // SID.
  int sid;
  DWORD mask;
  BYTE type;
  BYTE flags;
  // The defaulted comparison lets EXPECT_EQ compare whole vectors of entries field by field.
  bool operator==(const AceRead&) const = default;
};
// Returns an empty list and leaves *isProtected as it was when the descriptor has no DACL or it
// cannot be read, so callers initialise the flag themselves.
std::vector<AceRead> ReadDacl(PSECURITY_DESCRIPTOR descriptor, bool* isProtected) {
  std::vector<AceRead> aces;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return aces;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  *isProtected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
    // Each entry is read through the ACCESS_ALLOWED_ACE layout for its mask and SID. The type
    // comes from the header, so an expected list can still tell allowed entries from denied ones.
    const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
    // SidStart is the first DWORD of the SID stored after the mask, so its address is the start of
    // the SID.
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    int kind = -1;
    // A SID that matches one of these two gets that type's enum value as its kind; any other keeps
    // -1.
    for (WELL_KNOWN_SID_TYPE known : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
      if (IsWellKnownSid(sid, known)) kind = known;
    }
    aces.push_back({kind, allowed->Mask, header->AceType, header->AceFlags});
  }
  return aces;
}

// Wine does not keep a folder's security to read it back (it answers from the Linux file's
// mode), so the descriptor the locked folder is made with is what is checked.
TEST(SetupHandOver, LockedFolderGrantsSystemAndAdministratorsAlone) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The SDDL string is parsed into a descriptor that the call allocates, and it is released with
  // LocalFree at the end of the test.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockedFolderSecurity, SDDL_REVISION_1, &descriptor,
                                                                   nullptr));
  bool isProtected = false;
  // Object and container inheritance make both entries apply to every file and subfolder created
  // inside.
  const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const std::vector<AceRead> expected = {
      {WinLocalSystemSid, FILE_ALL_ACCESS, ACCESS_ALLOWED_ACE_TYPE, inherited},
      {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, ACCESS_ALLOWED_ACE_TYPE, inherited}};
  EXPECT_EQ(ReadDacl(descriptor, &isProtected), expected) << "SYSTEM and Administrators only, for all below";
  EXPECT_TRUE(isProtected) << "nothing inherited from TEMP";
  LocalFree(descriptor);
}

// For both a non-elevated and an elevated (locked) run, MakeHandOverCopy puts each copy in a new
// folder directly under temp. The copy is named kUninstallCopyName, is held open and matches the
// source byte for byte.
TEST(SetupHandOver, CopyGoesIntoAFolderMadeForItLockedWhenElevated) {
  testing_support::ScratchFolder temp;
  // The fixed name of earlier versions, planted: it is neither used nor touched.
  ASSERT_TRUE(testing_support::WriteBytes(temp / kUninstallCopyName, "planted"));
  const std::wstring source = OwnExePath();
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "elevated" : "not elevated");
    HandOverCopy first, second;
    ASSERT_TRUE(MakeHandOverCopy(source, temp.Path(), locked, &first));
    ASSERT_TRUE(MakeHandOverCopy(source, temp.Path(), locked, &second));
    EXPECT_NE(first.folder, second.folder) << "every run gets a folder of its own";
    EXPECT_TRUE(SameFolder(ParentFolder(first.folder), temp.Path()));
    EXPECT_EQ(first.path, JoinPath(first.folder, kUninstallCopyName));
    EXPECT_TRUE(IsHandOverCopyPath(first.path));
    EXPECT_EQ(testing_support::ReadBytes(first.path), testing_support::ReadBytes(source));
    EXPECT_TRUE(first.held);
    // Both handles are released before removal; as the earlier test shows, a held copy cannot be
    // deleted.
    first.held.Reset();
    second.held.Reset();
    RemoveHandOverCopyNow(first);
    RemoveHandOverCopyNow(second);
    EXPECT_FALSE(FolderExists(first.folder));
    EXPECT_FALSE(FolderExists(second.folder));
  }
  // The file planted under the fixed name still holds exactly what was written.
  EXPECT_EQ(testing_support::ReadBytes(temp / kUninstallCopyName), "planted");
}

// IsHandOverCopyPath accepts only the uninstall prefix, a dash and exactly sixteen hex digits as
// the folder, holding kUninstallCopyName. Case and slash direction do not matter. Fifteen digits,
// a non-hex digit, another file name, the bare fixed path and an empty path are all refused.
TEST(SetupHandOver, RecognisesItsCopiesByFolderAndName) {
  struct Case {
    const wchar_t* path;
    bool copy;
    const char* why;
  };
  const Case cases[] = {
      {L"C:\\Temp\\VelmoraDodududi-Uninstall-0123456789abcdef\\VelmoraDodududi-Uninstall.exe", true, "a copy"},
      {L"C:/Temp/velmoradodududi-uninstall-0123456789ABCDEF/velmoradodududi-uninstall.EXE", true, "any case"},
      {L"C:\\Temp\\VelmoraDodududi-Uninstall.exe", false, "the fixed place of earlier versions"},
      {L"C:\\Temp\\VelmoraDodududi-Uninstall-0123456789abcdef\\Uninstall.exe", false, "another name"},
      {L"C:\\Temp\\VelmoraDodududi-Uninstall-0123456789abcde\\VelmoraDodududi-Uninstall.exe", false, "15 digits"},
      {L"C:\\Temp\\VelmoraDodududi-Uninstall-0123456789abcdeg\\VelmoraDodududi-Uninstall.exe", false, "not hex"},
      {L"C:\\Program Files\\Velmora Dodududi\\Uninstall.exe", false, "the installed uninstaller"},
      {L"", false, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsHandOverCopyPath(c.path), c.copy);
    // None of these paths lies under ProtectedTempFolder, so IsLockedHandOverCopyPath is false for
    // every one.
    EXPECT_FALSE(IsLockedHandOverCopyPath(c.path)) << "none of them lies where the locked copies are made";
  }
  // The locked copies lie below the Windows folder's Temp, where only the elevated make them.
  const std::wstring copyFolder = L"VelmoraDodududi-Uninstall-0123456789abcdef";
  // Built from ProtectedTempFolder, the path follows wherever that folder resolves on the machine
  // running the test.
  const std::wstring locked = JoinPath(JoinPath(ProtectedTempFolder(), copyFolder), kUninstallCopyName);
  EXPECT_TRUE(IsLockedHandOverCopyPath(locked));
  EXPECT_TRUE(IsLockedHandOverCopyPath(ToLower(locked)));
  // The copy folder has to be a direct child of the protected Temp; one extra level makes the path
  // unrecognised.
  EXPECT_FALSE(IsLockedHandOverCopyPath(JoinPath(JoinPath(ProtectedTempFolder(), L"x\\" + copyFolder), kUninstallCopyName)))
      << "one level further down";
}

// The steps of each job in the order the procedures report them.
struct JobPlan {
  // True for a removal job, false for an install.
  bool removal;
  // True when the platform's own installer or uninstaller runs as one of the steps.
  bool platformProgram;
  std::vector<JobStep> steps;
  const char* why;
};
// There is one plan for each combination of the two flags. Removal plans put Boxes before
// PlatformProgram and Files after Shortcuts, and add Settings just before Finished.
std::vector<JobPlan> JobPlans() {
  using S = JobStep;
  return {
      {false, true, {S::Start, S::PlatformProgram, S::Boxes, S::Files, S::Shortcuts, S::Registration, S::Finished},
       "install with the platform's installer"},
      {false, false, {S::Start, S::Boxes, S::Files, S::Shortcuts, S::Registration, S::Finished},
       "install onto a platform that is there"},
      {true, true,
       {S::Start, S::Boxes, S::PlatformProgram, S::Shortcuts, S::Files, S::Registration, S::Settings, S::Finished},
       "removal with the platform's uninstaller"},
      {true, false, {S::Start, S::Boxes, S::Shortcuts, S::Files, S::Registration, S::Settings, S::Finished},
       "removal that leaves the platform"},
  };
}

// Walking each plan, every span must begin where the previous one ended and never run backwards,
// and the last must end at 1000. This pins the bar's scale as 0 to 1000 across all four jobs.
TEST(SetupProgress, StepsFillTheBarInOrderFromNothingToFull) {
  for (const JobPlan& plan : JobPlans()) {
    SCOPED_TRACE(plan.why);
    int end = 0;
    for (JobStep step : plan.steps) {
      SCOPED_TRACE(static_cast<int>(step));
      const StepSpan span = ProgressSpan(plan.removal, plan.platformProgram, step);
      EXPECT_EQ(span.from, end) << "each step starts where the one before ends";
      EXPECT_GE(span.to, span.from);
      end = span.to;
    }
    EXPECT_EQ(end, 1000);
    // Finished gives a full bar as soon as it is reached, with no time elapsed.
    EXPECT_EQ(ProgressWithin(ProgressSpan(plan.removal, plan.platformProgram, JobStep::Finished), 0), 1000);
  }
  // The platform's program, when it runs, takes most of the bar: it takes most of the time.
  for (bool removal : {false, true}) {
    // The span also carries expectedMs, the time the step is expected to take, which
    // ProgressWithin uses to pace the bar.
    const StepSpan program = ProgressSpan(removal, true, JobStep::PlatformProgram);
    EXPECT_GE(program.to - program.from, 500) << removal;
    EXPECT_EQ(program.expectedMs, 60000u) << "about a minute";
  }
  // A step that is no part of the job moves nothing.
  EXPECT_EQ(ProgressWithin(ProgressSpan(false, false, JobStep::PlatformProgram), 5000), 0);
  EXPECT_EQ(ProgressWithin(ProgressSpan(false, true, JobStep::Settings), 5000), 0);
}

// ProgressWithin reaches 200 per mille of the stretch at a quarter of expectedMs, 800 at
// expectedMs, 900 at twice it, 980 at ten times it, and at most 999 after that. For 15000 ms that
// is 30 + 670 * 200 / 1000 = 164, and for the largest time 30 + 669 = 699, which is still below
// 700.
TEST(SetupProgress, AStepMovesWithTimeButNeverReachesTheNext) {
  const StepSpan minute = {30, 700, 60000};
  struct Case {
    ULONGLONG elapsedMs;
    int value;
    const char* why;
  };
  const Case cases[] = {
      {0, 30, "just begun"},
      {15000, 30 + 670 * 200 / 1000, "a quarter of the minute: a fifth of the stretch"},
      {60000, 30 + 670 * 800 / 1000, "the expected minute: four fifths"},
      {120000, 30 + 670 * 900 / 1000, "twice as long: ever slower"},
      {600000, 30 + 670 * 980 / 1000, "the ten minutes it is waited for at most"},
      {~0ull, 30 + 670 * 999 / 1000, "never the next step's start"},
  };
  int before = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const int value = ProgressWithin(minute, c.elapsedMs);
    EXPECT_EQ(value, c.value);
    EXPECT_LT(value, minute.to);
    EXPECT_GT(value, before) << "moves on as time goes";
    before = value;
  }
  // A sweep in 250 ms steps over fifteen minutes checks that the value never drops between
  // neighbouring times.
  for (ULONGLONG t = 0; t < 900000; t += 250) {
    const int value = ProgressWithin(minute, t);
    ASSERT_GE(value, ProgressWithin(minute, t > 250 ? t - 250 : 0)) << t;
  }
  // A stretch with no width and expectedMs of 0 returns its start however much time has passed.
  EXPECT_EQ(ProgressWithin({500, 500, 0}, 1000), 500) << "an empty stretch stays where it is";
}

// Collects only the strings, so whole pages compare in one EXPECT_EQ whatever their colours or
// sizes.
std::vector<std::wstring> Texts(const PageContents& page) {
  std::vector<std::wstring> texts;
  for (const PageText& text : page.texts) texts.push_back(text.text);
  return texts;
}

TEST(SetupPageTexts, OfferFollowsSteamAndTheGame) {
  // The last argument is a pair of flags: whether Steam is installed and whether the game is
  // installed. On the offer page, texts 2 and 3 report them in green or red, and text 4 is a hint
  // at 14 points.
  const PageContents both = SetupPageContents(false, Offer, 0, {true, true});
  ASSERT_EQ(both.texts.size(), 5u);
  EXPECT_EQ(both.texts[2].text, L"\u2714  Steam is installed");
  EXPECT_EQ(both.texts[2].colour, RGB(46, 125, 50));
  EXPECT_EQ(both.texts[3].text, L"\u2714  Velmora Chronicles is installed");
  EXPECT_EQ(both.texts[4].points, 14);
  ASSERT_EQ(both.buttons.size(), 2u);
  EXPECT_EQ(both.buttons[0].id, kStartJobButton);
  EXPECT_EQ(both.buttons[0].label, L"Install");
  EXPECT_EQ(both.buttons[0].style, ui::Green);
  EXPECT_EQ(both.buttons[1].label, L"Cancel");
  EXPECT_FALSE(both.buttons[1].left);

  const PageContents none = SetupPageContents(false, Offer, 0, {false, false});
  EXPECT_EQ(none.texts[2].text, L"\u2718  Steam is not installed yet");
  EXPECT_EQ(none.texts[2].colour, RGB(183, 28, 28));
  EXPECT_EQ(none.texts[3].text, L"\u2718  Velmora Chronicles is not installed yet");
  EXPECT_EQ(none.texts[4].text.rfind(L"Please install Steam first", 0), 0u);
  // Without Steam, the first button becomes kGetSteamButton in blue instead of a green Install.
  EXPECT_EQ(none.buttons[0].id, kGetSteamButton);
  EXPECT_EQ(none.buttons[0].style, ui::Blue);

  // A missing game alone does not stop the install.
  const PageContents noGame = SetupPageContents(false, Offer, 0, {true, false});
  EXPECT_EQ(noGame.buttons[0].label, L"Install");
  // The missing game's line still turns red even though Install stays offered.
  EXPECT_EQ(noGame.texts[3].colour, RGB(183, 28, 28));
}

// FailureText chooses by removal flag and result code. For installs, 12 asks the user to confirm,
// 10 names a part, and 11 and 13 share one text; for removals, 12 asks to confirm and 13 and 1
// share one text. The failed page shows a heading and that text, with Try again red for removal
// and green for install, and a close button.
TEST(SetupPageTexts, FailureTextsByResult) {
  struct Case {
    bool remove;
    int result;
    const wchar_t* text;
  };
  const Case cases[] = {
      {false, 12, L"Windows did not allow the installation. Click \"Try again\" and choose Yes when Windows asks."},
      {false, 10, L"A part that lets the second Steam run could not be installed. Restart the computer and try again."},
      {false, 11, L"The files could not be put in place. Restart the computer and try again."},
      {false, 13, L"The files could not be put in place. Restart the computer and try again."},
      {true, 12, L"Windows did not allow it. Click \"Try again\" and choose Yes when Windows asks."},
      {true, 13, L"Something could not be removed. Restart the computer and try again."},
      {true, 1, L"Something could not be removed. Restart the computer and try again."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureText(c.remove, c.result), c.text) << c.remove << " " << c.result;
    const PageContents page = SetupPageContents(c.remove, Failed, c.result, {});
    EXPECT_EQ(Texts(page), (std::vector<std::wstring>{L"That did not work", c.text}));
    ASSERT_EQ(page.buttons.size(), 2u);
    EXPECT_EQ(page.buttons[0].label, L"Try again");
    EXPECT_EQ(page.buttons[0].style, c.remove ? ui::Red : ui::Green);
    EXPECT_EQ(page.buttons[1].id, kCloseButton);
  }
}

// Working pages show no buttons. Done after an install offers to start the launcher, while Done
// after a removal has one Close button. The removal offer shows a red Remove and a Keep it button.
TEST(SetupPageTexts, WorkingShowsNoButtonsAndDoneTheNextStep) {
  for (bool remove : {false, true}) {
    EXPECT_TRUE(SetupPageContents(remove, Working, 0, {}).buttons.empty());
  }
  const PageContents installed = SetupPageContents(false, Done, 0, {});
  EXPECT_EQ(installed.texts[0].text, L"All done!");
  EXPECT_EQ(installed.buttons[0].label, L"Start it now");
  EXPECT_EQ(installed.buttons[0].id, kStartLauncherButton);
  const PageContents removed = SetupPageContents(true, Done, 0, {});
  EXPECT_EQ(Texts(removed), (std::vector<std::wstring>{L"Velmora Dodududi has been removed."}));
  ASSERT_EQ(removed.buttons.size(), 1u);
  EXPECT_EQ(removed.buttons[0].label, L"Close");
  const PageContents offerRemove = SetupPageContents(true, Offer, 0, {});
  EXPECT_EQ(offerRemove.buttons[0].label, L"Remove");
  EXPECT_EQ(offerRemove.buttons[0].style, ui::Red);
  EXPECT_EQ(offerRemove.buttons[1].label, L"Keep it");
}

}  // namespace
