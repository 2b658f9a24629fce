/*
 * Checks the rules that keep an addon inside its folders and the commands used to start its
 * installer and uninstaller. Each test walks a table of cases under SCOPED_TRACE, so a failure
 * names its input: ids must be one plain file name, install paths a backslash-led confined folder,
 * and every path, id and installer of an addon confined together. The command tests fix how
 * scripts go through the system's command shell, which uninstall commands may start a program, and
 * how the installer's environment block is built.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "updater/addons/addon_install.h"
#include "updater/addons/addon_paths.h"
#include "updater/documents/json.h"

using freshen::InstallerCommandFor;
using freshen::InstallerEnvironment;
using freshen::IsConfinedAddon;
using freshen::IsListedInstaller;
using freshen::IsSafeAddonId;
using freshen::IsSafeInstallPath;
using freshen::IsShellScript;
using freshen::SAddon;
using freshen::UninstallerCommandFor;

namespace {

// Beyond the noted cases, device names such as CON fail even with an extension, and drive
// prefixes, network paths and a colon before a stream name are all refused.
TEST(IsSafeAddonId, OnePlainNameOnly) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"Tools", true},
      {L"qt-tools_2.1", true},
      {L"", false},             // would name the download folder itself
      {L"..", false},
      {L".", false},
      {L". ", false},           // Windows drops the trailing dot and space: the folder itself
      {L"tools.", false},
      {L"tools ", false},
      {L"..\\tools", false},
      {L"a\\b", false},         // one name, no subfolder
      {L"a/b", false},
      {L"C:tools", false},
      {L"C:\\tools", false},
      {L"\\\\server\\share", false},
      {L"\\\\?\\C:\\x", false},
      {L"tools:stream", false},
      {L"CON", false},
      {L"nul.json", false},
      {L"a&calc", false},       // part of a ".cmd" installer's command line
      {L"a%PATH%", false},
      {L"a^b", false},
      {L"a|b", false},
      {L"a>b", false},
      {L"a\"b", false},
  };
  for (const auto& [id, safe] : cases) {
    // PrintToString turns the wide string into readable text for the trace.
    SCOPED_TRACE(testing::PrintToString(std::wstring(id)));
    EXPECT_EQ(IsSafeAddonId(id), safe);
  }
}

TEST(IsSafeInstallPath, ALeadingBackslashAndAConfinedFolder) {
  // Apart from the empty path, a path must start with one backslash; a single trailing backslash
  // is accepted, a doubled one is not, and ".." is refused at any depth.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"", true},  // none: an installer addon, or -13 for a file addon
      {L"\\", true},
      {L"\\plugins", true},
      {L"\\plugins\\sub", true},
      {L"plugins", false},  // appended without separator: a sibling of the install folder
      {L"\\..", false},
      {L"\\..\\outside", false},
      {L"\\sub\\..\\..\\outside", false},
      {L"\\\\server\\share", false},
      {L"\\C:\\x", false},
      {L"C:\\x", false},
      {L"\\sub/x", false},
      {L"\\COM1", false},
      {L"\\sub\\", true},
      {L"\\sub\\\\", false},
      {L"\\sub. ", false},
  };
  for (const auto& [path, safe] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
    EXPECT_EQ(IsSafeInstallPath(path), safe);
  }
}

// One file, keyed and named by the same path, in an addon with the id Tools, so each case varies
// only the path, install path or installer.
SAddon Addon(const std::wstring& path, const std::wstring& installPath, const std::wstring& installer) {
  SAddon addon;
  addon.id = L"Tools";
  addon.installPath = installPath;
  addon.installer = installer;
  addon.files[path].path = path;
  return addon;
}

TEST(IsConfinedAddon, EveryPathOfTheAddon) {
  struct Case {
    const wchar_t* path;
    const wchar_t* installPath;
    const wchar_t* installer;
    bool confined;
  };
  // Any one bad part makes the whole addon unconfined: a file path, the install path or the
  // installer.
  const Case cases[] = {
      {L"bin\\tool.dll", L"\\tools", L"", true},
      {L"setup.cmd", L"", L"setup.cmd", true},
      {L"bin\\setup.exe", L"", L"bin\\setup.exe", true},
      {L"..\\tool.dll", L"\\tools", L"", false},
      {L"C:\\tool.dll", L"\\tools", L"", false},
      {L"\\tool.dll", L"\\tools", L"", false},
      {L"bin\\..\\..\\tool.dll", L"\\tools", L"", false},
      {L"tool.dll:evil", L"\\tools", L"", false},
      {L"bin/tool.dll", L"\\tools", L"", false},
      {L"AUX.dll", L"\\tools", L"", false},
      {L"tool.dll", L"\\..\\x", L"", false},
      {L"tool.dll", L"x", L"", false},
      {L"setup.cmd", L"", L"..\\setup.cmd", false},
      {L"setup.cmd", L"", L"C:\\Windows\\System32\\cmd.exe", false},
      {L"a&b.cmd", L"", L"a&b.cmd", false},  // the command shell would split its command there
      {L"a&b.exe", L"", L"a&b.exe", true},   // started by itself, no shell reads the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path) + L" | " + c.installPath + L" | " + c.installer));
    EXPECT_EQ(IsConfinedAddon(Addon(c.path, c.installPath, c.installer)), c.confined);
  }
  // A file and install path that pass on their own still fail with an id that leaves its folder.
  SAddon badId = Addon(L"tool.dll", L"\\tools", L"");
  badId.id = L"..\\Tools";
  EXPECT_FALSE(IsConfinedAddon(badId));
}

TEST(IsListedInstaller, OnlyOneOfTheCheckedFiles) {
  // The installer must be one of the addon's checked files, compared without regard to letter
  // case.
  EXPECT_TRUE(IsListedInstaller(Addon(L"setup.cmd", L"", L"setup.cmd")));
  EXPECT_TRUE(IsListedInstaller(Addon(L"Setup.CMD", L"", L"setup.cmd")));  // the file system ignores case
  EXPECT_FALSE(IsListedInstaller(Addon(L"payload.txt", L"", L"setup.cmd")));
}

TEST(InstallerCommandFor, ScriptsThroughTheSystemsCommandShell) {
  struct Case {
    const wchar_t* installer;
    bool script;
    const wchar_t* application;
    const wchar_t* commandLine;
  };
  // Only a final .cmd or .bat, in any case, makes a script: it runs through cmd.exe from the given
  // system folder with /c and the quoted path, while anything else, setup.cmd.exe included, is
  // started itself with its path quoted.
  const Case cases[] = {
      {L"C:\\S\\id\\setup.cmd", true, L"C:\\windows\\system32\\cmd.exe",
       L"\"C:\\windows\\system32\\cmd.exe\" /c \"C:\\S\\id\\setup.cmd\""},
      {L"C:\\S\\id\\setup.CMD", true, L"C:\\windows\\system32\\cmd.exe",
       L"\"C:\\windows\\system32\\cmd.exe\" /c \"C:\\S\\id\\setup.CMD\""},
      {L"C:\\S\\id\\Setup.Bat", true, L"C:\\windows\\system32\\cmd.exe",
       L"\"C:\\windows\\system32\\cmd.exe\" /c \"C:\\S\\id\\Setup.Bat\""},
      {L"C:\\S\\id\\My Setup.exe", false, L"C:\\S\\id\\My Setup.exe", L"\"C:\\S\\id\\My Setup.exe\""},
      {L"C:\\S\\id\\setup.cmd.exe", false, L"C:\\S\\id\\setup.cmd.exe", L"\"C:\\S\\id\\setup.cmd.exe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.installer)));
    EXPECT_EQ(IsShellScript(c.installer), c.script);
    const freshen::InstallerCommand command = InstallerCommandFor(c.installer, L"C:\\windows\\system32");
    EXPECT_EQ(command.application, c.application);
    EXPECT_EQ(command.commandLine, c.commandLine);
  }
  // An extension alone is no script: a name must come before it.
  EXPECT_FALSE(IsShellScript(L".cmd"));  // at least five characters
  EXPECT_TRUE(IsShellScript(L"a.cmd"));
}

TEST(UninstallerCommandFor, StartsOnlyAProgramNamedByItsFullPath) {
  // The files of this table's machine; everything else is missing.
  const std::set<std::wstring> files = {
      L"C:\\windows\\system32\\MsiExec.exe", L"C:\\windows\\system32\\msiexec.exe",
      L"C:\\windows\\system32\\cmd.exe",     L"C:\\Program.exe",
      L"C:\\Program Files\\Tool\\unins000.exe", L"C:\\Tools\\remove.exe",
      L"\\\\server\\share\\remove.exe",     L"C:\\Tools\\uninstall.cmd",
  };
  // The set alone decides which paths exist, so each case controls what the lookup finds.
  const auto isFile = [&files](const std::wstring& path) { return files.count(path) > 0; };
  struct Case {
    const char* why;
    const wchar_t* command;
    const wchar_t* application;  // "": nothing is started
  };
  // Only a bare name looked up in the system folder or a full path to an existing file starts a
  // program; anything relative, missing or empty gives nothing.
  const Case cases[] = {
      {"a bare name, as installers register it, from the system folder", L"MsiExec.exe /X{0B1C2D3E}",
       L"C:\\windows\\system32\\MsiExec.exe"},
      {"a bare name without extension gets \".exe\"", L"msiexec /x{0B1C2D3E}", L"C:\\windows\\system32\\msiexec.exe"},
      {"a quoted bare name", L"\"cmd.exe\" /c C:\\Tools\\uninstall.cmd", L"C:\\windows\\system32\\cmd.exe"},
      {"leading spaces are no part of the name", L"  cmd.exe /c exit", L"C:\\windows\\system32\\cmd.exe"},
      {"a bare name missing from the system folder is looked for nowhere else", L"unins000.exe /S", L""},
      {"a quoted full path", L"\"C:\\Program Files\\Tool\\unins000.exe\" /SILENT",
       L"C:\\Program Files\\Tool\\unins000.exe"},
      {"a quoted full path without the closing quote", L"\"C:\\Tools\\remove.exe", L"C:\\Tools\\remove.exe"},
      {"unquoted with spaces: the longest name of a file, not C:\\Program.exe",
       L"C:\\Program Files\\Tool\\unins000.exe /SILENT", L"C:\\Program Files\\Tool\\unins000.exe"},
      {"a full path without extension gets \".exe\"", L"C:\\Tools\\remove /x", L"C:\\Tools\\remove.exe"},
      {"a script by its full path", L"C:\\Tools\\uninstall.cmd", L"C:\\Tools\\uninstall.cmd"},
      {"a network path is a full path", L"\\\\server\\share\\remove.exe /x", L"\\\\server\\share\\remove.exe"},
      {"a full path that names no file", L"C:\\Tools\\missing.exe /x", L""},
      {"relative to the working folder", L"Tools\\remove.exe /x", L""},
      {"relative to the working folder, with a dot", L".\\remove.exe", L""},
      {"relative to the current drive", L"\\Tools\\remove.exe", L""},
      {"relative to the drive's own folder", L"C:remove.exe", L""},
      {"quoted and relative", L"\"Tools\\remove.exe\" /x", L""},
      {"no command", L"   ", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::optional<freshen::InstallerCommand> command = UninstallerCommandFor(c.command, L"C:\\windows\\system32", isFile);
    EXPECT_EQ(command ? command->application : L"", c.application);
    // The command line is passed on unchanged; only the program to start is resolved.
    if (command) {
      EXPECT_EQ(command->commandLine, c.command);  // the program sees the command as written
    }
  }
  // Without a system folder no bare name is started.
  EXPECT_FALSE(UninstallerCommandFor(L"MsiExec.exe /X{0B1C2D3E}", L"", isFile));
}

TEST(InstallerEnvironment, AppendsClstHomeAtTheEnd) {
  // The literal's own closing null ends the block with two nulls.
  const wchar_t inherited[] = L"A=1\0CLSTHOME=old\0Z=2\0";
  // The inherited block is copied as it is, old CLSTHOME included, before the new entry and the
  // final null: 4 + 13 + 4 + 21 + 1 gives 43 characters. The explicit lengths are needed because a
  // wide string built from a pointer stops at the first null.
  EXPECT_EQ(InstallerEnvironment(inherited, L"C:\\Cloister"),
            std::wstring(L"A=1\0CLSTHOME=old\0Z=2\0CLSTHOME=C:\\Cloister\0\0", 43));
  EXPECT_EQ(InstallerEnvironment(nullptr, L"C:\\P"), std::wstring(L"CLSTHOME=C:\\P\0\0", 15));
}

}  // namespace
