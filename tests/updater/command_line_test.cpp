/*
 * Checks the updater's helper functions on fixed inputs: how a command line is cut into a tail and
 * into arguments, how flags and options are found, the usage text, temp-folder and architecture
 * mapping, download and setup-copy names, the shell command that runs a setup copy, and which
 * operations are refused as SYSTEM. Most tests run a table of cases through one function under
 * SCOPED_TRACE, so a failure names the input that broke. The last tests read the live machine and
 * expect a system folder holding cmd.exe, a version 10 report and an account that is not
 * LocalSystem.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "updater/command/command_line.h"
#include "updater/command/file_operations.h"
#include "updater/command/options.h"
#include "updater/command/utility_run.h"
#include "updater/release/release_operation.h"
#include "updater/system/folders.h"
#include "updater/system/programs.h"
#include "updater/system/system_info.h"

using namespace freshen;

namespace {

// CommandTail drops the program name, quoted or bare, and all spaces or tabs after it. In the
// third case the quoted path and the two spaces after it are skipped, leaving download "a b" with
// its quotes kept.
TEST(CommandLine, TailFollowsTheProgramName) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"Freshen.exe", L""},
      {L"Freshen.exe print https://x/", L"print https://x/"},
      {L"\"C:\\Program Files\\Freshen.exe\"  download \"a b\"", L"download \"a b\""},
      {L"\"C:\\Program Files\\Freshen.exe\"", L""},
      {L"Freshen.exe\t/embedded", L"/embedded"},
  };
  for (const auto& [line, tail] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(CommandTail(line), tail);
  }
}

TEST(CommandLine, SplitsLikeTheSystem) {
  // Quotes group words and are then removed, so "a b" becomes the single argument a b.
  EXPECT_EQ(SplitArguments(L"download \"a b\" /name:x"), (Arguments{L"download", L"a b", L"/name:x"}));
  // With nothing after the program name the system gives the program's own path.
  const Arguments none = SplitArguments(L"");
  // Even an empty line yields one argument, so args[0] always exists.
  ASSERT_EQ(none.size(), 1u);
  EXPECT_NE(none[0].find(L".exe"), std::wstring::npos);
}

TEST(CommandLine, FlagsMatchExactlyWithCase) {
  // A flag is a whole argument: /restart: carries a colon and is not the flag restart, and /PAUSE
  // does not match pause.
  const Arguments args = {L"print", L"/embedded", L"/PAUSE", L"/restart:"};
  EXPECT_TRUE(HasFlag(args, L"embedded"));
  EXPECT_FALSE(HasFlag(args, L"pause"));  // a flag in capitals is no flag
  EXPECT_FALSE(HasFlag(args, L"restart"));
  EXPECT_TRUE(HasFlag({L"/embedded"}, L"embedded"));  // the operation's place counts too
}

TEST(CommandLine, OptionsArePrefixesWithoutCaseFirstWins) {
  struct Case {
    Arguments args;
    std::wstring name;
    std::wstring value;
  };
  // GetOption matches /name: as a prefix without case and returns the text after that colon, so
  // C:\x:y keeps its later colon. The first match wins even when its value is empty. /temp without
  // a colon, or /temporary:, is no match.
  const Case cases[] = {
      {{L"update", L"x", L"/CHANNEL:stable"}, L"channel", L"stable"},
      {{L"update", L"x", L"/channel:preview", L"/channel:live"}, L"channel", L"preview"},
      {{L"update", L"x", L"/channel:", L"/channel:live"}, L"channel", L""},  // first wins, empty is absent
      {{L"update", L"x"}, L"channel", L""},
      {{L"/temp:C:\\x:y"}, L"temp", L"C:\\x:y"},
      {{L"update", L"/temp"}, L"temp", L""},
      {{L"update", L"/temporary:x"}, L"temp", L""},
      {{L"/Name:Mixed Case"}, L"name", L"Mixed Case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + L" " + std::to_wstring(c.args.size()));
    EXPECT_EQ(GetOption(c.args, c.name), c.value);
  }
}

TEST(CommandLine, CommaListsDropEmptyItemsAndTrimNothing) {
  // Leading, doubled and trailing commas give empty items, and these are dropped; spaces inside
  // items are kept.
  EXPECT_EQ(SplitCommaList(L",a,,b,"), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(SplitCommaList(L" a , b"), (std::vector<std::wstring>{L" a ", L" b"}));
  EXPECT_TRUE(SplitCommaList(L"").empty());
  EXPECT_TRUE(SplitCommaList(L",,,").empty());
}

TEST(CommandLine, UsageHasItsLinesInOrder) {
  const auto& lines = UsageLines();
  // The usage is a fixed list of 22 lines ending in an empty one. The run tests print these lines
  // joined by CR LF, so any added line shifts both these indexes and that text.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], L"Cloister Update Utility - Usage");
  EXPECT_EQ(lines[1], std::wstring(32, L'='));
  EXPECT_EQ(lines[4], L"\tFreshen.exe [update|upgrade] software (/channel:[stable|preview|live]) {Options}");
  EXPECT_EQ(lines[20], L"\t\tapply - install updates");
  EXPECT_EQ(lines[21], L"");
}

TEST(Folders, TempFolderDropsOneTrailingBackslash) {
  EXPECT_EQ(TempFolderFrom(L"C:\\t", L"C:\\sys\\"), L"C:\\t");
  EXPECT_EQ(TempFolderFrom(L"C:\\t\\", L"C:\\sys\\"), L"C:\\t");
  EXPECT_EQ(TempFolderFrom(L"C:\\t\\\\", L"C:\\sys\\"), L"C:\\t\\");
  EXPECT_EQ(TempFolderFrom(L"", L"C:\\sys\\"), L"C:\\sys\\cloister-updater");
  EXPECT_EQ(SecureFolder().substr(SecureFolder().size() - 22), L"\\Temp\\cloister-updater");
}

TEST(Arch, GivenValuesAreMapped) {
  // Only the exact spellings x86_64, i386, ARM64, A64 and arm64 are rewritten; any other value,
  // such as Arm64, X86_64 or amd64, passes through unchanged.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"x86_64", L"x64"}, {L"i386", L"x86"}, {L"ARM64", L"a64"}, {L"A64", L"a64"}, {L"arm64", L"a64"},
      {L"Arm64", L"Arm64"}, {L"amd64", L"amd64"}, {L"X86_64", L"X86_64"}, {L"x64", L"x64"},
  };
  for (const auto& [given, sent] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(MapArch(given), sent);
  }
}

TEST(Arch, DetectedFromTheFirstNativeEntry) {
  // The first entry carrying the kNative bit decides, and its low value is mapped. Earlier entries
  // without that bit are skipped.
  constexpr uint32_t kNative = 1u << 18;
  EXPECT_EQ(ArchFromMachineEntries({0xF8664}), L"x64");  // as this Wine reports it
  EXPECT_EQ(ArchFromMachineEntries({0x014C, kNative | 0xAA64}), L"a64");
  EXPECT_EQ(ArchFromMachineEntries({kNative | 0x014C}), L"x86");
  // A native entry whose value maps to nothing gives an empty result; later entries are not tried.
  EXPECT_EQ(ArchFromMachineEntries({kNative | 0x01C4}), L"");
  // The same low value as in the first case gives nothing without kNative.
  EXPECT_EQ(ArchFromMachineEntries({0x8664}), L"");
  EXPECT_EQ(ArchFromMachineEntries({}), L"");
  EXPECT_EQ(ArchFromProcessorArchitecture(0), L"x86");
  EXPECT_EQ(ArchFromProcessorArchitecture(9), L"x64");
  EXPECT_EQ(ArchFromProcessorArchitecture(12), L"a64");
  EXPECT_EQ(ArchFromProcessorArchitecture(5), L"");
  EXPECT_EQ(DetectArch(), L"x64");
}

TEST(Download, NameComesFromTheUrl) {
  struct Case {
    std::wstring url;
    bool usable;
    std::wstring name;
  };
  // DownloadName takes the text after the last slash before any query, so the slash in x=1/2 is
  // ignored. A URL ending in a slash gives a present but empty name, while text with no URL form
  // gives no value.
  const Case cases[] = {
      {L"https://localhost/dir/file.zip?x=1/2", true, L"file.zip"},
      {L"https://localhost/dir/file.zip", true, L"file.zip"},
      {L"https://localhost/dir/", true, L""},
      {L"https://localhost/a?b", true, L"a"},
      {L"file.zip", false, L""},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto name = DownloadName(c.url);
    ASSERT_EQ(name.has_value(), c.usable);
    if (name) {
      EXPECT_EQ(*name, c.name);
    }
  }
}

TEST(RunSetup, CommandRunsTheCopyThenRemovesIt) {
  // The whole line sits in one outer pair of quotes for cmd /c. The & joins let the delete of the
  // copy and the removal of its folder run after the setup whatever the setup returns.
  EXPECT_EQ(SetupCommand(L"C:\\W\\Temp\\cu\\s.exe", L"/open_agent /SILENT", L"C:\\W\\Temp\\cu"),
            L"/c \"\"C:\\W\\Temp\\cu\\s.exe\" /open_agent /SILENT & del \"C:\\W\\Temp\\cu\\s.exe\" & rmdir \"C:\\W\\Temp\\cu\"\"");
}

TEST(RunSetup, TheCopyIsNamedByAPlainFileName) {
  struct Case {
    std::wstring fullPath;
    bool usable;
    std::wstring name;
  };
  // The name is the text after the last slash of either kind. It is refused when empty, or when it
  // holds %, !, ^, &, |, <, >, a quote, a colon or a line break, since the name is later placed in
  // the shell command above. Spaces and parentheses pass because that command quotes the path.
  const Case cases[] = {
      {L"C:\\dl\\setup.exe", true, L"setup.exe"},
      {L"C:\\dl/setup.exe", true, L"setup.exe"},  // a forward slash separates too
      {L"C:\\dl\\My Setup (2).exe", true, L"My Setup (2).exe"},
      {L"setup.exe", true, L"setup.exe"},
      {L"C:\\dl\\", false, L""},
      {L"C:\\dl/", false, L""},
      // Text the command shell reads as more than a name: a variable, a delayed variable, an
      // escape, a second command, pipes and redirections, a quote.
      {L"C:\\dl\\setup%OS%.exe", false, L""},
      {L"C:\\dl\\setup!x!.exe", false, L""},
      {L"C:\\dl\\set^up.exe", false, L""},
      {L"C:\\dl\\a&calc.exe", false, L""},
      {L"C:\\dl\\a|b.exe", false, L""},
      {L"C:\\dl\\a<b.exe", false, L""},
      {L"C:\\dl\\a>b.exe", false, L""},
      {L"C:\\dl\\a\"b.exe", false, L""},
      {L"C:\\dl\\setup.exe:stream", false, L""},  // a stream of a file, not a file
      {L"C:\\dl\\set\nup.exe", false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fullPath.begin(), c.fullPath.end()));
    const auto name = SetupCopyName(c.fullPath);
    ASSERT_EQ(name.has_value(), c.usable);
    if (name) {
      EXPECT_EQ(*name, c.name);
    }
  }
}

TEST(RunSetup, OnlyTheSetupCopyItselfEndsTheHold) {
  // Regression: any program the shell started (its console host) ended the hold on the checked
  // copy before the copy itself had started.
  const std::wstring copy = L"C:\\windows\\Temp\\cloister-updater\\setup.exe";
  constexpr unsigned long kShell = 40;
  struct Case {
    const char* why;
    ShellChild child;
    bool isCopy;
  };
  // A child counts only if its parent is the shell, and its image path then must equal the copy's
  // path, compared without case. The file name is compared only when no image path could be read,
  // so a console host or a same-named program elsewhere is never taken for the copy.
  const Case cases[] = {
      {"the copy, by its image path", {kShell, L"setup.exe", copy}, true},
      {"the image path in other case", {kShell, L"SETUP.EXE", L"c:\\WINDOWS\\temp\\cloister-updater\\SETUP.exe"}, true},
      {"the copy's name where the image path cannot be read", {kShell, L"setup.exe", L""}, true},
      {"the shell's console host", {kShell, L"conhost.exe", L"C:\\windows\\system32\\conhost.exe"}, false},
      {"the console host, its image path unknown", {kShell, L"conhost.exe", L""}, false},
      {"a program of the same name elsewhere", {kShell, L"setup.exe", L"C:\\Users\\x\\setup.exe"}, false},
      {"the copy started by another process", {41, L"setup.exe", copy}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsTheSetupCopy(c.child, kShell, copy), c.isCopy);
  }
}

TEST(SystemRefusal, OnlyReleaseOperationsRunAsSystem) {
  // Refusal needs the SYSTEM flag set and an operation other than update, upgrade, install or
  // modify, compared with case. So Update, and a path standing in the operation's place, are
  // refused.
  const std::pair<Arguments, bool> cases[] = {
      {{L"update", L"x"}, false},  {{L"upgrade", L"x"}, false},  {{L"install", L"x"}, false},
      {{L"modify"}, false},        {{L"print", L"u"}, true},     {{L"download", L"u"}, true},
      {{L"run_setup", L"p"}, true}, {{L"Update", L"x"}, true},   {{L"C:\\Freshen.exe"}, true},
  };
  for (const auto& [args, refused] : cases) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(RefusedAsSystem(ParseOptions(args), true), refused);
    EXPECT_FALSE(RefusedAsSystem(ParseOptions(args), false));
  }
  EXPECT_FALSE(RefusedAsSystem(ParseOptions({}), true));
  // An empty first argument is an argument all the same, and no release operation.
  EXPECT_TRUE(RefusedAsSystem(ParseOptions({L""}), true));
}

TEST(ElevatedRun, ThePlatformsToolsKeepTheirLinesOthersAreNamedAsTheyAre) {
  struct Case {
    const char* why;
    const wchar_t* program;
    const wchar_t* name;
  };
  // The last part of the path after either kind of slash is used. portal.exe in any case is
  // reported as DrvCtl.exe, and every other name keeps its own.
  const Case cases[] = {
      {"the driver utility", L"C:\\Program Files\\Cloister\\DrvCtl.exe", L"DrvCtl.exe"},
      {"Portal.exe prints the driver utility's name, as it always has", L"C:\\Cloister\\portal.exe", L"DrvCtl.exe"},
      {"in other case", L"C:\\Cloister\\PORTAL.EXE", L"DrvCtl.exe"},
      {"any other program by its own name", L"C:\\Cloister\\ClstIni.exe", L"ClstIni.exe"},
      {"a name that only begins like a tool's", L"C:\\Cloister\\DrvCtl.exe.bak", L"DrvCtl.exe.bak"},
      {"a forward slash", L"C:/Cloister/Other.exe", L"Other.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ElevatedRunName(c.program), c.name);
  }
}

TEST(Programs, OnlyFullPathsAreStartedAndTheSystemFolderIsRead) {
  // Full means a drive letter followed by either slash, or a path starting with two backslashes.
  // Root-relative, drive-relative (C:name), dot-relative and empty paths are all rejected.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"C:\\Windows\\system32\\cmd.exe", true}, {L"c:/x.exe", true},      {L"\\\\server\\share\\x.exe", true},
      {L"cmd.exe", false},                        {L"\\DrvCtl.exe", false}, {L"C:DrvCtl.exe", false},
      {L".\\DrvCtl.exe", false},                  {L"", false},
  };
  for (const auto& [path, full] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
    EXPECT_EQ(IsFullPath(path), full);
  }
  // The run tests expect the setup's working folder to be this folder, so it must be full and hold
  // cmd.exe.
  const std::wstring system = SystemFolder();
  EXPECT_TRUE(IsFullPath(system));
  EXPECT_NE(GetFileAttributesW((system + L"\\cmd.exe").c_str()), INVALID_FILE_ATTRIBUTES);
  // A program that is no full path is never handed to the shell, which would look for it.
  UniqueHandle process;
  EXPECT_FALSE(ShellStartInSystemFolder(nullptr, L"cmd.exe", L"/c exit 0", process));
  EXPECT_FALSE(process);
}

TEST(SystemInfo, VersionAndFolderAreRead) {
  EXPECT_EQ(RunOsVersion().major, 10u);  // the test environment reports Windows 10
  const std::wstring folder = ProgramFolder();
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), L'\\');
  EXPECT_FALSE(RunsAsLocalSystem());
}

}  // namespace
