#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <objbase.h>
#include <shlobj.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/process.h"
#include "shared/registry.h"
#include "shared/text.h"
#include "standins/cloister/classic/arguments.h"
#include "standins/cloister/classic/registration.h"
#include "standins/cloister/install.h"
#include "standins/cloister/placing.h"
#include "tests/support/scratch.h"
#include "ui/com.h"

using namespace shared;  // the platform layer under test

namespace {

using Lines = std::vector<std::wstring>;
using standin::kStandinPlatformFolder;
using testing_support::ScratchFolder;

// The setup program writes the installer under this name into a fresh TEMP folder.
constexpr wchar_t kInstallerName[] = L"Cloister-Classic-x64-v5.74.1.exe";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cloister";
constexpr wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\ClstSvc";
constexpr DWORD kWaitMs = 600000;

std::wstring EntryValue(const std::wstring& name) {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, name, RegistryView::Bits64);
}

bool EntryExists() {
  UniqueKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) == ERROR_SUCCESS;
}

// Where a shortcut points and with which arguments, read back through the shell link object.
std::wstring ShortcutTarget(const std::wstring& linkPath) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::wstring result;
  {
    ui::UniqueCom<IShellLinkW> link;
    ui::UniqueCom<IPersistFile> file;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(link.Put()))) &&
        SUCCEEDED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) &&
        SUCCEEDED(file.Get()->Load(linkPath.c_str(), STGM_READ))) {
      wchar_t path[MAX_PATH] = {};
      wchar_t arguments[MAX_PATH] = {};
      link.Get()->GetPath(path, MAX_PATH, nullptr, 0);
      link.Get()->GetArguments(arguments, MAX_PATH);
      result = std::wstring(path) + L"|" + arguments;
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

std::wstring StartMenuFolder() { return JoinPath(KnownFolder(FOLDERID_CommonPrograms), L"Cloister"); }

// Runs a command line the way the setup program runs the platform's uninstaller: split with
// CommandLineToArgvW, the first item the program, the rest joined with single spaces.
long RunLikeWindows(const std::wstring& commandLine) {
  int count = 0;
  UniqueArgv items(CommandLineToArgvW(commandLine.c_str(), &count));
  if (!items || count < 1) return -1;
  const std::wstring program = items.Get()[0];
  std::wstring arguments;
  for (int i = 1; i < count; ++i) arguments += (i > 1 ? L" " : L"") + std::wstring(items.Get()[i]);
  DWORD code = 1;
  if (!RunProcess(program, arguments, true, kWaitMs, &code, nullptr, false)) return -1;
  return static_cast<long>(code);
}

// Files the uninstaller moved out of the platform folder wait for a restart in TEMP; a test
// run has none, so they are removed here.
void RemoveMovedUninstallers() {
  const std::wstring temp = EnvironmentVariable(L"TEMP");
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW(JoinPath(temp, L"ClstUninstall-*.exe").c_str(), &data));
  if (!find) return;
  do {
    DeleteFileW(JoinPath(temp, data.cFileName).c_str());
  } while (FindNextFileW(find.Get(), &data));
}

std::string FolderListing(const std::wstring& folder) {
  std::wstring names;
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &data));
  if (!find) return {};
  do {
    names += std::wstring(data.cFileName) + L" ";
  } while (FindNextFileW(find.Get(), &data));
  return WideToUtf8(names);
}

void ExpectNothingInstalled() {
  SCOPED_TRACE(FolderListing(kStandinPlatformFolder));
  EXPECT_FALSE(standin::IsStandinServiceRegistered());
  EXPECT_FALSE(FolderExists(kStandinPlatformFolder));
  EXPECT_FALSE(FolderExists(StartMenuFolder()));
  EXPECT_FALSE(EntryExists());
  EXPECT_EQ(PlatformFolder(), L"");
  EXPECT_EQ(PlatformUninstallCommand(), L"");
}

class ClassicInstaller : public testing::Test {
 protected:
  void SetUp() override {
    standin::UninstallStandinPlatform();
    standin::ClearClassicInstallerRecords();
    // The installer as the setup program runs it: a copy of its own in a fresh folder.
    installer_ = scratch_ / kInstallerName;
    ASSERT_TRUE(CopyFileW(standin::ClassicInstallerPath().c_str(), installer_.c_str(), FALSE));
  }
  void TearDown() override {
    standin::UninstallStandinPlatform();
    standin::ClearClassicInstallerRecords();
    RemoveMovedUninstallers();
  }

  long Install(const std::wstring& arguments = L"/S") {
    DWORD code = 1;
    if (!RunProcess(installer_, arguments, true, kWaitMs, &code, nullptr, false)) return -1;
    return static_cast<long>(code);
  }

  ScratchFolder scratch_;
  std::wstring installer_;
};

TEST_F(ClassicInstaller, SilentInstallGivesAWorkingPlatformAndItsQuietUninstallRemovesItAll) {
  ASSERT_EQ(Install(), 0);

  // Files: the platform's programs as built, and the uninstaller.
  for (const wchar_t* program : standin::kStandinPlatformPrograms) {
    SCOPED_TRACE(WideToUtf8(program));
    const std::string installed = standin::FileBytes(JoinPath(kStandinPlatformFolder, program));
    EXPECT_FALSE(installed.empty());
    EXPECT_TRUE(installed == standin::FileBytes(JoinPath(standin::StandinProgramsFolder(), program)));
  }
  EXPECT_TRUE(FileExists(JoinPath(kStandinPlatformFolder, standin::kClassicUninstallerName)));

  // The service, registered with the quoted path and running; the platform answers.
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kServiceKey, L"ImagePath"),
            L"\"C:\\Program Files\\Cloister\\ClstSvc.exe\"");
  EXPECT_EQ(PlatformFolder(), kStandinPlatformFolder);
  EXPECT_TRUE(IsPlatformServiceRunning());
  EXPECT_TRUE(SetPlatformSetting(L"VelmoraAccount2", L"Enabled", L"y"));
  EXPECT_EQ(QueryPlatformSetting(L"VelmoraAccount2", L"Enabled"), L"y");

  // The start-menu folder with its shortcuts.
  EXPECT_EQ(ShortcutTarget(JoinPath(StartMenuFolder(), standin::kClassicPortalShortcut)),
            L"C:\\Program Files\\Cloister\\Portal.exe|");
  EXPECT_EQ(ShortcutTarget(JoinPath(StartMenuFolder(), standin::kClassicUninstallShortcut)),
            L"C:\\Program Files\\Cloister\\ClstUninstall.exe|/uninstall");

  // The uninstall entry in the 64-bit view.
  EXPECT_EQ(EntryValue(L"DisplayName"), L"Cloister Classic");
  EXPECT_EQ(EntryValue(L"UninstallString"), L"\"C:\\Program Files\\Cloister\\ClstUninstall.exe\" /uninstall");
  EXPECT_EQ(EntryValue(L"QuietUninstallString"),
            L"\"C:\\Program Files\\Cloister\\ClstUninstall.exe\" /uninstall /S");
  const std::wstring quiet = PlatformUninstallCommand();
  EXPECT_EQ(quiet, EntryValue(L"QuietUninstallString"));

  // Removing it: everything is gone when the uninstaller returns.
  ASSERT_EQ(RunLikeWindows(quiet), 0);
  ExpectNothingInstalled();
  EXPECT_FALSE(IsPlatformServiceRunning());

  EXPECT_EQ(standin::ReadClassicInstallerLog(),
            (Lines{L"Cloister-Classic-x64-v5.74.1.exe /S", L"Cloister-Classic-x64-v5.74.1.exe -> 0",
                   L"ClstUninstall.exe /uninstall /S", L"ClstUninstall.exe -> 0"}));
}

// A second install over a running platform (the setup program runs it only when the platform
// does not run, but a user may run it twice) replaces what is there and leaves it running.
TEST_F(ClassicInstaller, InstallingAgainOverARunningPlatformKeepsItRunning) {
  ASSERT_EQ(Install(), 0);
  ASSERT_TRUE(IsPlatformServiceRunning());
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(IsPlatformServiceRunning());
  EXPECT_EQ(RunLikeWindows(PlatformUninstallCommand()), 0);
  ExpectNothingInstalled();
}

// The test control: an installer that fails before it does anything, and one that installs
// a platform whose service cannot be started.
TEST_F(ClassicInstaller, FailsTheWayItsControlSays) {
  {
    SCOPED_TRACE("ExitCode");
    ASSERT_TRUE(standin::SetClassicInstallerControl(L"ExitCode", L"1603"));
    EXPECT_EQ(Install(), 1603);
    ExpectNothingInstalled();
    EXPECT_EQ(standin::ReadClassicInstallerLog(),
              (Lines{L"Cloister-Classic-x64-v5.74.1.exe /S", L"Cloister-Classic-x64-v5.74.1.exe -> 1603"}));
    ASSERT_TRUE(standin::SetClassicInstallerControl(L"ExitCode", L""));
  }
  {
    SCOPED_TRACE("ServiceStartable");
    ASSERT_TRUE(standin::SetClassicInstallerControl(L"ServiceStartable", L"0"));
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(PlatformFolder(), kStandinPlatformFolder);
    EXPECT_FALSE(IsPlatformServiceRunning());
    EXPECT_FALSE(standin::StartStandinService());
    EXPECT_FALSE(IsPlatformServiceRunning());
    // Its uninstaller still takes all of it away.
    EXPECT_EQ(RunLikeWindows(PlatformUninstallCommand()), 0);
    ExpectNothingInstalled();
  }
}

// A call it does not know (a wrong switch from a caller) does nothing and says so.
TEST_F(ClassicInstaller, RefusesArgumentsItDoesNotKnow) {
  EXPECT_EQ(Install(L"/S /D=C:\\Elsewhere"), 1);
  ExpectNothingInstalled();
  EXPECT_FALSE(FolderExists(L"C:\\Elsewhere"));
}

// The stand-in platform installed the tests' usual way afterwards is a startable one again.
TEST_F(ClassicInstaller, LeavesTheUsualTestInstallWorking) {
  ASSERT_TRUE(standin::SetClassicInstallerControl(L"ServiceStartable", L"0"));
  ASSERT_EQ(Install(), 0);
  ASSERT_TRUE(standin::InstallStandinPlatform());
  EXPECT_TRUE(standin::StartStandinService());
  EXPECT_TRUE(standin::UninstallStandinPlatform());
  ExpectNothingInstalled();
}

TEST(ClassicInstallerArguments, ReadsSilentAndUninstall) {
  struct Case {
    const wchar_t* arguments;
    bool valid;
    bool silent;
    bool uninstall;
  };
  const Case cases[] = {
      {L"", true, false, false},
      {L"/S", true, true, false},
      {L"/s", true, true, false},
      {L"/uninstall", true, false, true},
      {L"/uninstall /S", true, true, true},
      {L"  /S   /UNINSTALL ", true, true, true},
      {L"/S /D=C:\\Elsewhere", false, true, false},
      {L"/silent", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.arguments));
    const standin::ClassicArguments parsed = standin::ParseClassicArguments(c.arguments);
    EXPECT_EQ(parsed.valid, c.valid);
    EXPECT_EQ(parsed.silent, c.silent);
    EXPECT_EQ(parsed.uninstall, c.uninstall);
  }
}

}  // namespace
