// The real VelmoraDodududi-Setup.exe run as a user (or Windows) runs it, each scenario in a
// fresh Windows environment of its own with only what it names installed. The results are
// checked on disk, in the registry, in the service manager, in the platform's call log and in
// the shared log. tests/setup/scenario.sh makes the environment and runs one scenario in it.

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string_view>
#include <thread>

#include "launcher/launcher_page.h"
#include "launcher/start_texts.h"
#include "setup/command_line.h"
#include "setup/file_version.h"
#include "setup/hand_over.h"
#include "setup/held_file.h"
#include "setup/install_layout.h"
#include "setup/page_texts.h"
#include "setup/progress_report.h"
#include "setup/setup_page.h"
#include "setup/uninstall.h"
#include "setup/update_files.h"
#include "shared/character_shortcuts.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/process.h"
#include "shared/registry.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/e2e/launcher_driver.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/setup/scenario_support.h"
#include "tests/support/scratch.h"
#include "tests/ui/window_fixture.h"
#include "ui/drawing.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

using namespace setup;  // the setup program's code under test

namespace {

using namespace setup_testing;
using e2e::LogLinesSince;
using e2e::LogSize;
using launcher_testing::WaitFor;
using testing_support::ReadBytes;

constexpr wchar_t kBox2[] = L"VelmoraAccount2";
// The setup knows the launcher's window by the title the launcher gives it.
static_assert(std::wstring_view(kLauncherWindowTitle) == kLauncherTitle);

struct ComScope {
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};

size_t Count(const std::vector<std::wstring>& lines, const std::wstring& text) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

std::wstring ShortcutPath(REFKNOWNFOLDERID place) { return JoinPath(KnownFolder(place), kShortcutName); }

// What the three installed files take, in kilobytes, counted from their bytes here.
DWORD InstalledKilobytes() {
  size_t bytes = 0;
  for (const wchar_t* name : {kLauncherFileName, kNoticesFileName, kUninstallerFileName}) {
    bytes += ReadBytes(JoinPath(InstallFolder(), name)).size();
  }
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

std::vector<std::wstring> ExpectedUninstallEntry(const std::wstring& version = OwnProductVersion()) {
  std::vector<std::wstring> values;
  const DWORD size = InstalledKilobytes();
  EXPECT_GT(size, 4096u) << "the launcher and the setup program are larger than that together";
  for (const RegistryValue& value : UninstallEntryValues(InstallFolder(), size, version)) {
    values.push_back(value.name + L"=" + (value.type == REG_DWORD ? L"#" + std::to_wstring(value.number) : value.text));
  }
  std::sort(values.begin(), values.end());
  return values;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> values) {
  std::sort(values.begin(), values.end());
  return values;
}

DWORD InstalledPlatformMark() {
  return ReadRegistryDword(HKEY_LOCAL_MACHINE, kOwnKey, kInstalledPlatformValue, 0, RegistryView::Bits64);
}

std::wstring Installed(const std::wstring& name) { return JoinPath(InstallFolder(), name); }

// Everything the install puts in place, as a person or a program would look at it.
void ExpectInstalled() {
  EXPECT_TRUE(ServiceRunning(L"ClstSvc"));
  EXPECT_EQ(ReadBytes(Installed(kLauncherFileName)), ReadBytes(e2e::LauncherExePath()));
  EXPECT_EQ(ReadBytes(Installed(kUninstallerFileName)), ReadBytes(SetupExePath()));
  EXPECT_EQ(ReadBytes(Installed(kNoticesFileName)).rfind("Velmora Dodududi - third-party notices\n", 0), 0u);
  ComScope com;
  for (const KNOWNFOLDERID* place : {&FOLDERID_PublicDesktop, &FOLDERID_CommonPrograms}) {
    const Shortcut shortcut = ReadShortcut(ShortcutPath(*place));
    EXPECT_TRUE(shortcut.found) << WideToUtf8(ShortcutPath(*place));
    EXPECT_TRUE(SameFolder(shortcut.target, Installed(kLauncherFileName))) << WideToUtf8(shortcut.target);
    EXPECT_TRUE(SameFolder(shortcut.workingFolder, InstallFolder())) << WideToUtf8(shortcut.workingFolder);
    EXPECT_EQ(shortcut.description, kShortcutDescription);
  }
  EXPECT_EQ(Sorted(KeyValues(kUninstallKey)), ExpectedUninstallEntry());
  EXPECT_EQ(QueryPlatformSetting(kBox2, L"Enabled"), L"y");
  EXPECT_EQ(QueryPlatformSetting(kBox2, L"OpenFilePath"), GameFolder());
}

void ExpectNothingOfTheLauncherInstalled() {
  EXPECT_FALSE(FolderExists(InstallFolder()));
  EXPECT_FALSE(FileExists(ShortcutPath(FOLDERID_PublicDesktop)));
  EXPECT_FALSE(FileExists(ShortcutPath(FOLDERID_CommonPrograms)));
  EXPECT_FALSE(KeyExists(kUninstallKey));
}

// The paths waiting to be deleted at the next restart, in lower case.
std::wstring PendingRemovals() {
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_READ | KEY_WOW64_64KEY, key.Put()) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<wchar_t> pending(65536);
  DWORD size = static_cast<DWORD>(pending.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.Get(), L"PendingFileRenameOperations", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(pending.data()), &size) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring operations(pending.data(), size / sizeof(wchar_t));
  std::replace(operations.begin(), operations.end(), L'\0', L'|');
  return ToLower(operations);
}

bool GoneOrGoingAtRestart(const std::wstring& path) {
  if (!FileExists(path) && !FolderExists(path)) return true;
  return PendingRemovals().find(L"\\??\\" + ToLower(path) + L"|") != std::wstring::npos;
}

void ExpectAllRemoved() {
  EXPECT_FALSE(FileExists(Installed(kLauncherFileName)));
  EXPECT_FALSE(FileExists(Installed(kNoticesFileName)));
  // The installed uninstaller that Windows started waits for its copy in TEMP to finish the
  // removal, so it (and with it the folder) may still be there: then it goes at the restart.
  EXPECT_TRUE(GoneOrGoingAtRestart(Installed(kUninstallerFileName)));
  EXPECT_TRUE(GoneOrGoingAtRestart(InstallFolder()));
  EXPECT_FALSE(FileExists(ShortcutPath(FOLDERID_PublicDesktop)));
  EXPECT_FALSE(FileExists(ShortcutPath(FOLDERID_CommonPrograms)));
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_FALSE(KeyExists(kOwnKey));
  EXPECT_FALSE(FileExists(JoinPath(SettingsFolder(), L"settings.ini")));
  EXPECT_TRUE(FileExists(LogFilePath())) << "the log stays";
}

// Runs the uninstall entry's QuietUninstallString as Windows runs it: the command line as it
// stands, no shell.
long RunQuietUninstallString() {
  const std::wstring command = ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString",
                                                  RegistryView::Bits64);
  EXPECT_FALSE(command.empty());
  const SplitCommand split = SplitUninstallCommand(command);
  EXPECT_EQ(command, Quote(Installed(kUninstallerFileName)) + L" /uninstall /S");
  return RunSetup(split.program, split.arguments);
}

// The platform's service made unable to start (disabled), or able again.
void SetPlatformServiceStart(DWORD startType) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(manager ? OpenServiceW(manager.Get(), L"ClstSvc", SERVICE_CHANGE_CONFIG) : nullptr);
  ASSERT_TRUE(service);
  ASSERT_TRUE(ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr));
}

// Runs the setup with `arguments` from this process while it shows a setup page (install or
// removal), and gives the steps the setup told that page, with their platform flag.
std::vector<std::pair<JobStep, LPARAM>> StepsToldToAPage(bool removal, const std::wstring& arguments) {
  SetupPage page(removal);
  EXPECT_TRUE(page.Create(removal ? L"Remove Velmora Dodududi" : L"Velmora Dodududi Setup", 600, 420, nullptr, false,
                          nullptr));
  EXPECT_EQ(RunSetup(SetupExePath(), arguments), 0);
  std::vector<std::pair<JobStep, LPARAM>> steps;
  MSG message = {};
  while (PeekMessageW(&message, page.hwnd, kJobStepMessage, kJobStepMessage, PM_REMOVE)) {
    steps.emplace_back(static_cast<JobStep>(message.wParam), message.lParam);
  }
  DestroyWindow(page.hwnd);
  return steps;
}

// 1. A new computer with Steam and the game and no platform: "/S" installs everything, and the
// installed launcher starts a boxed Steam for character 2.
TEST(SetupScenario, SilentInstallOnANewComputer) {
  InstallSteamAndGame();
  ASSERT_TRUE(PlatformFolder().empty());
  // A folder of the installer's old fixed name, filled by someone else, is never used.
  const std::wstring squatted = JoinPath(EnvironmentVariable(L"TEMP"), L"VelmoraDodududi-setup");
  ASSERT_TRUE(testing_support::WriteBytes(JoinPath(squatted, L"version.dll"), "planted"));
  const size_t logStart = LogSize();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);

  EXPECT_EQ(standin::ReadClassicInstallerLog(),
            (std::vector<std::wstring>{L"Cloister-Classic-x64-v5.74.1.exe /S", L"Cloister-Classic-x64-v5.74.1.exe -> 0"}));
  EXPECT_EQ(ReadBytes(JoinPath(squatted, L"version.dll")), "planted");
  EXPECT_FALSE(FileExists(JoinPath(squatted, kPlatformInstallerName)));
  ASSERT_TRUE(testing_support::RemoveTree(squatted));
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"install: installing Cloister Classic"), 1u);
  EXPECT_EQ(Count(log, L"install: done"), 1u);
  EXPECT_FALSE(PlatformFolder().empty());
  EXPECT_EQ(InstalledPlatformMark(), 1u);
  EXPECT_FALSE(FolderExists(JoinPath(KnownFolder(FOLDERID_CommonPrograms), L"Cloister")));
  // The installer's folder was made for this run and is gone again.
  EXPECT_TRUE(TempEntries(L"VelmoraDodududi-setup").empty());
  EXPECT_TRUE(EntriesIn(ProtectedTempFolder(), L"VelmoraDodududi-setup").empty());
  const std::vector<std::wstring> calls = standin::ReadCallLog(PlatformFolder());
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::wstring& line) {
    return line.find(L"UserSettings_Default ClstCtrl_EnableAutoStart") != std::wstring::npos;
  }));
  ExpectInstalled();

  // The installed launcher as the shortcut starts it.
  e2e::LauncherRun launcher;
  launcher.exe = Installed(kLauncherFileName);
  ASSERT_TRUE(launcher.Start());
  Settings shown = LoadSettings();
  e2e::SaveScreenshot(launcher.window, L"setup-1-installed-launcher");
  ui_testing::RegisterPageClassOnce();  // for the mirror page that tells where the buttons are
  e2e::ClickAt(launcher.window, e2e::LauncherButtonRect(shown, kCharacterButtonBase + 2));
  const StartMessage first = FirstSignInMessage(shown.names[2].empty() ? L"Character 2" : shown.names[2]);
  const e2e::SeenMessage seen = e2e::WaitForMessage(launcher.processId, first.heading, first.body, first.buttons, 60000);
  ASSERT_NE(seen.window, nullptr);
  e2e::SaveScreenshot(seen.window, L"setup-1-installed-launcher-first-time");
  e2e::ClickAt(seen.window, seen.buttons[0]);
  EXPECT_TRUE(WaitFor([] {
    for (DWORD id : ListProcessIds(L"steam.exe")) {
      if (ToLower(ProcessBoxName(id)) == ToLower(kBox2)) return true;
    }
    return false;
  }, 60000)) << "no Steam started in " << WideToUtf8(kBox2);
  launcher.End();
  launcher_testing::EndEverything();
}

// 2. Installing again over an install whose launcher is held by a program that cannot be ended.
TEST(SetupScenario, InstallAgainReplacesTheLauncherEvenWhileItIsHeld) {
  InstallSteamAndGame();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  const std::vector<std::wstring> entry = KeyValues(kUninstallKey);
  ASSERT_TRUE(WriteWholeFile(Installed(kNoticesFileName), "old notices\n"));
  // A launcher the setup cannot end: the installed file running under another name (a second
  // name of the same file), which the setup does not look for.
  const std::wstring holderExe = Installed(L"HeldLauncher.exe");
  ASSERT_TRUE(CreateHardLinkW(holderExe.c_str(), Installed(kLauncherFileName).c_str(), nullptr));
  e2e::LauncherRun holder;
  holder.exe = holderExe;
  ASSERT_TRUE(holder.Start());

  const size_t logStart = LogSize();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"install: installing Cloister Classic"), 0u);
  EXPECT_EQ(Count(log, L"install: done"), 1u);
  EXPECT_EQ(ReadBytes(Installed(kNoticesFileName)).rfind("Velmora Dodududi - third-party notices\n", 0), 0u);
  EXPECT_FALSE(FileExists(Installed(kNoticesFileName) + L".new"));
  EXPECT_FALSE(FileExists(Installed(kLauncherFileName) + L".new"));
  EXPECT_EQ(ReadBytes(Installed(kLauncherFileName)), ReadBytes(e2e::LauncherExePath()));
  // The running file was moved aside and goes at the next restart.
  EXPECT_TRUE(FileExists(Installed(kLauncherFileName) + L".old"));
  EXPECT_NE(PendingRemovals().find(ToLower(L"\\??\\" + Installed(kLauncherFileName) + L".old|")), std::wstring::npos);
  holder.End();
  DeleteFileW(holderExe.c_str());
  EXPECT_EQ(InstalledPlatformMark(), 1u);
  EXPECT_EQ(KeyValues(kUninstallKey), entry);
  ExpectInstalled();

  // The elevated copy that a setup page starts tells that page its steps as they begin: here
  // the pages are windows of this process, which starts the copies as a page's worker does.
  ui_testing::RegisterPageClassOnce();
  using S = JobStep;
  const std::vector<std::pair<JobStep, LPARAM>> installSteps = {
      {S::Start, 0}, {S::Boxes, 0}, {S::Files, 0}, {S::Shortcuts, 0}, {S::Registration, 0}, {S::Finished, 0}};
  EXPECT_EQ(StepsToldToAPage(false, L"/install"), installSteps) << "the platform is there: no installer";
  ExpectInstalled();
  const std::vector<std::pair<JobStep, LPARAM>> removalSteps = {
      {S::Start, 1},     {S::Boxes, 1},        {S::PlatformProgram, 1}, {S::Shortcuts, 1},
      {S::Files, 1},     {S::Registration, 1}, {S::Settings, 1},        {S::Finished, 1}};
  EXPECT_EQ(StepsToldToAPage(true, L"/douninstall"), removalSteps) << "the platform this setup installed goes";
  ExpectAllRemoved();
}

// 3. The platform is there but its service cannot start: nothing is installed and no
// installer runs.
TEST(SetupScenario, PlatformWhoseServiceCannotStartStopsTheInstall) {
  InstallSteamAndGame();
  ASSERT_TRUE(standin::InstallStandinPlatform());
  SetPlatformServiceStart(SERVICE_DISABLED);
  const size_t logStart = LogSize();
  EXPECT_EQ(RunSetup(SetupExePath(), L"/S"), 10);
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"install: Cloister is there but its service does not run"), 1u);
  EXPECT_EQ(Count(log, L"install: installing Cloister Classic"), 0u);
  EXPECT_TRUE(TempEntries(L"VelmoraDodududi-setup").empty());
  EXPECT_EQ(InstalledPlatformMark(), 0u);
  EXPECT_TRUE(standin::ReadClassicInstallerLog().empty());
  ExpectNothingOfTheLauncherInstalled();

  // No platform, and its installer fails: 10, with the installer's exit code in the log.
  SetPlatformServiceStart(SERVICE_DEMAND_START);
  ASSERT_TRUE(standin::UninstallStandinPlatform());
  ASSERT_TRUE(standin::SetClassicInstallerControl(L"ExitCode", L"7"));
  const size_t failStart = LogSize();
  EXPECT_EQ(RunSetup(SetupExePath(), L"/S"), 10);
  const std::vector<std::wstring> failLog = LogLinesSince(failStart);
  EXPECT_EQ(Count(failLog, L"install: installing Cloister Classic"), 1u);
  EXPECT_EQ(Count(failLog, L"install: Cloister's installer ended with 7 and Cloister does not run"), 1u);
  EXPECT_EQ(standin::ReadClassicInstallerLog(),
            (std::vector<std::wstring>{L"Cloister-Classic-x64-v5.74.1.exe /S", L"Cloister-Classic-x64-v5.74.1.exe -> 7"}));
  EXPECT_TRUE(TempEntries(L"VelmoraDodududi-setup").empty());
  EXPECT_EQ(InstalledPlatformMark(), 0u);
  ExpectNothingOfTheLauncherInstalled();

  // The installer ends well but the platform's service cannot start: 10 as well.
  ASSERT_TRUE(standin::SetClassicInstallerControl(L"ExitCode", L""));
  ASSERT_TRUE(standin::SetClassicInstallerControl(L"ServiceStartable", L"0"));
  const size_t thirdStart = LogSize();
  EXPECT_EQ(RunSetup(SetupExePath(), L"/S"), 10);
  EXPECT_EQ(Count(LogLinesSince(thirdStart), L"install: Cloister's installer ended with 0 and Cloister does not run"), 1u);
  EXPECT_EQ(InstalledPlatformMark(), 0u);
  ExpectNothingOfTheLauncherInstalled();
}

// 4. The quiet uninstall through the entry's own command, as Windows runs it; then again.
TEST(SetupScenario, QuietUninstallRemovesEverythingItInstalled) {
  InstallSteamAndGame();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  ASSERT_TRUE(ConfigureBox(3, L""));
  SaveSettings(Settings{});
  // The launcher's shortcut of each character on the user's own desktop, beside a file of the
  // same form that is none of the launcher's.
  const std::wstring desktop = KnownFolder(FOLDERID_Desktop);
  const std::wstring foreign = JoinPath(desktop, L"Velmora Chronicles - Notes.lnk");
  {
    ComScope com;
    Settings withShortcuts;
    withShortcuts.names = {L"", L"Ann", L"Bo"};
    withShortcuts.characterShortcuts = true;
    SyncCharacterShortcuts(desktop, withShortcuts, Installed(kLauncherFileName));
    ASSERT_EQ(FindCharacterShortcuts(desktop).size(), 2u);
  }
  ASSERT_TRUE(testing_support::WriteBytes(foreign, "someone else's"));
  const std::wstring box2Root = BoxRootFolder(BoxName(2));
  const std::wstring box3Root = BoxRootFolder(BoxName(3));
  ASSERT_TRUE(testing_support::WriteBytes(JoinPath(box2Root, L"drive\\C\\left.txt"), "x"));
  ASSERT_TRUE(testing_support::WriteBytes(JoinPath(box3Root, L"drive\\C\\left.txt"), "x"));

  // Regression: the copy was written over whatever had the fixed name in TEMP, so a second
  // name of another file planted there had that file overwritten (by SYSTEM, when a management
  // tool runs the entry).
  const std::wstring victim = L"C:\\victim.ini";
  ASSERT_TRUE(testing_support::WriteBytes(victim, "not the uninstaller's to write"));
  const std::wstring oldPlace = JoinPath(EnvironmentVariable(L"TEMP"), kUninstallCopyName);
  ASSERT_TRUE(CreateHardLinkW(oldPlace.c_str(), victim.c_str(), nullptr));

  const size_t logStart = LogSize();
  EXPECT_EQ(RunQuietUninstallString(), 0);
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"uninstall: start"), 1u);
  EXPECT_EQ(Count(log, L"uninstall: removing Cloister Classic"), 1u);
  EXPECT_EQ(Count(log, L"uninstall: done"), 1u);
  EXPECT_EQ(ReadBytes(victim), "not the uninstaller's to write");
  // The hand-over copy ran from a folder of its own and, waited for, was removed with it.
  EXPECT_EQ(TempEntries(kHandOverFolderStem), (std::vector<std::wstring>{kUninstallCopyName}))
      << "only the planted name is left";
  EXPECT_TRUE(EntriesIn(ProtectedTempFolder(), kHandOverFolderStem).empty());
  EXPECT_FALSE(FolderExists(box2Root));
  EXPECT_FALSE(FolderExists(box3Root));
  EXPECT_TRUE(PlatformFolder().empty()) << "the platform this setup installed goes with it";
  EXPECT_FALSE(ServiceExists(L"ClstSvc"));
  const std::vector<std::wstring> runs = standin::ReadClassicInstallerLog();
  EXPECT_EQ(Count(runs, L"ClstUninstall.exe /uninstall /S"), 1u);
  ExpectAllRemoved();
  {
    ComScope com;
    EXPECT_TRUE(FindCharacterShortcuts(desktop).empty()) << "the characters' shortcuts go with the launcher";
  }
  EXPECT_EQ(ReadBytes(foreign), "someone else's");
  DeleteFileW(foreign.c_str());

  // A second removal changes nothing more.
  const size_t secondStart = LogSize();
  EXPECT_EQ(RunSetup(SetupExePath(), L"/uninstall /S"), 0);
  const std::vector<std::wstring> second = LogLinesSince(secondStart);
  EXPECT_EQ(Count(second, L"uninstall: start"), 1u);
  EXPECT_EQ(Count(second, L"uninstall: removing Cloister Classic"), 0u);
  EXPECT_EQ(Count(second, L"uninstall: done"), 1u);
  ExpectAllRemoved();
}

// 5. A platform that was there before the install stays after the removal; only this system's
// boxes in it are emptied and unregistered, and a second removal never takes it.
TEST(SetupScenario, PlatformThatWasThereBeforeStays) {
  InstallSteamAndGame();
  ASSERT_TRUE(standin::InstallStandinPlatform());
  ASSERT_TRUE(standin::StartStandinService());
  const size_t logStart = LogSize();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  EXPECT_EQ(Count(LogLinesSince(logStart), L"install: installing Cloister Classic"), 0u);
  EXPECT_EQ(InstalledPlatformMark(), 0u);
  ExpectInstalled();
  ASSERT_TRUE(SetPlatformSetting(L"OtherBox", L"Enabled", L"y"));

  standin::ClearCallLog();
  EXPECT_EQ(RunQuietUninstallString(), 0);
  EXPECT_EQ(Count(LogLinesSince(logStart), L"uninstall: removing Cloister Classic"), 0u);
  EXPECT_FALSE(PlatformFolder().empty());
  EXPECT_TRUE(ServiceRunning(L"ClstSvc"));
  EXPECT_TRUE(QueryPlatformSetting(kBox2, L"Enabled").empty());
  EXPECT_EQ(QueryPlatformSetting(L"OtherBox", L"Enabled"), L"y");
  const std::vector<std::wstring> calls = standin::ReadCallLog();
  for (const wchar_t* expected : {L"Portal.exe /box:VelmoraAccount2 /silent /terminate",
                                  L"Portal.exe /box:VelmoraAccount2 /silent delete_sandbox_silent",
                                  L"ClstIni.exe set VelmoraAccount2 Enabled", L"Portal.exe /reload"}) {
    EXPECT_EQ(Count(calls, expected), 1u) << WideToUtf8(expected);
  }
  for (int n = 3; n <= 9; ++n) {
    EXPECT_EQ(Count(calls, L"ClstIni.exe query " + BoxName(n) + L" Enabled"), 1u) << n;
    EXPECT_EQ(Count(calls, L"Portal.exe /box:" + BoxName(n) + L" /silent /terminate"), 0u) << n;
  }
  ExpectAllRemoved();

  EXPECT_EQ(RunSetup(SetupExePath(), L"/uninstall /S"), 0);
  EXPECT_FALSE(PlatformFolder().empty());
  EXPECT_TRUE(ServiceRunning(L"ClstSvc"));
}

// The setup page of another process: found by its title, its buttons where the same layout
// puts them in this process.
struct PageRun {
  explicit PageRun(const std::wstring& exe, const std::wstring& arguments = L"") {
    std::wstring commandLine = Quote(exe) + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      return;
    }
    process.Reset(info.hProcess);
    UniqueHandle thread(info.hThread);
    processId = info.dwProcessId;
    const std::wstring title = arguments.find(L"/uninstall") != std::wstring::npos ? L"Remove Velmora Dodududi"
                                                                                   : L"Velmora Dodududi Setup";
    WaitFor([&] { return (window = e2e::FindPageWindow(processId, title)) != nullptr; }, 30000);
  }
  ~PageRun() {
    if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(process.Get(), 1);
  }
  long WaitForExit(DWORD ms) {
    if (!process || WaitForSingleObject(process.Get(), ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    return static_cast<long>(code);
  }
  UniqueHandle process;
  DWORD processId = 0;
  HWND window = nullptr;
};

// What the page lays out in a mode, state and result, worked out on a hidden page here.
struct Mirror {
  Mirror(bool remove, int state, int result) : page(remove) {
    ui_testing::RegisterPageClassOnce();
    page.state = state;
    page.result = result;
    page.Create(L"setup page mirror", 600, 420, nullptr, false, nullptr);
  }
  RECT Button(int id) const {
    for (const ui::Button& b : page.buttons) {
      if (b.id == id) return b.rect;
    }
    return {};
  }
  int Height() const {
    RECT client = {};
    GetClientRect(page.hwnd, &client);
    return client.bottom;
  }
  SetupPage page;
};

int ClientHeight(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client.bottom;
}

// 7. The elevation prompt answered with No: a silent run ends with 12, the page shows the
// refusal and offers "Try again".
TEST(SetupScenario, DeclinedElevationPromptIsReportedAndNothingChanges) {
  InstallSteamAndGame();
  EXPECT_EQ(RunSetup(DeclinedSetupExePath(), L"/S"), 12);
  EXPECT_EQ(RunSetup(DeclinedSetupExePath(), L"/uninstall /S"), 12);
  ExpectNothingOfTheLauncherInstalled();
  EXPECT_TRUE(PlatformFolder().empty());

  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "remove page" : "install page");
    PageRun run(DeclinedSetupExePath(), remove ? L"/uninstall" : L"");
    ASSERT_NE(run.window, nullptr);
    const Mirror offer(remove, Offer, 0);
    const Mirror failed(remove, Failed, 12);
    e2e::ClickAt(run.window, offer.Button(kStartJobButton));
    EXPECT_TRUE(WaitFor([&] { return ClientHeight(run.window) == failed.Height(); }, 30000));
    e2e::SaveScreenshot(run.window, remove ? L"setup-7-remove-declined" : L"setup-7-install-declined");
    e2e::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.WaitForExit(30000), 12) << "the page's result is the refused job's code";
  }
  ExpectNothingOfTheLauncherInstalled();
}

// The DPI the scenario's Windows environment draws at (scenario.sh sets it), for screenshot names.
std::wstring DpiTag() {
  const wchar_t* dpi = _wgetenv(L"VELMORA_SCENARIO_DPI");
  return std::wstring(L"-") + (dpi && *dpi ? dpi : L"96");
}

void Shot(HWND window, const std::wstring& name) { e2e::SaveScreenshot(window, L"setup-6-" + name + DpiTag()); }

int StyleAt(HWND window, const RECT& rect) { return ui_testing::NearestButtonStyle(e2e::ButtonFill(window, rect)); }

bool WaitForHeight(HWND window, const Mirror& state, DWORD timeoutMs = 120000) {
  return WaitFor([&] { return ClientHeight(window) == state.Height(); }, timeoutMs);
}

// 6. The interactive pages, clicked as a person would, in every state; screenshots of each.
TEST(SetupScenario, InteractivePagesInEveryState) {
  {
    SCOPED_TRACE("no Steam yet");
    PageRun run(SetupExePath());
    ASSERT_NE(run.window, nullptr);
    const Mirror offer(false, Offer, 0);
    EXPECT_EQ(ClientHeight(run.window), offer.Height());
    EXPECT_EQ(StyleAt(run.window, offer.Button(kGetSteamButton)), ui::Blue);
    Shot(run.window, L"offer-without-steam");
    e2e::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.WaitForExit(30000), 0);
  }
  InstallSteamAndGame();
  ASSERT_TRUE(standin::InstallStandinPlatform());
  SetPlatformServiceStart(SERVICE_DISABLED);  // 10: the platform is there but its service cannot start
  const Mirror offer(false, Offer, 0);
  const Mirror working(false, Working, 0);
  {
    SCOPED_TRACE("install that fails with 10, then with 11");
    PageRun run(SetupExePath());
    ASSERT_NE(run.window, nullptr);
    EXPECT_EQ(StyleAt(run.window, offer.Button(kStartJobButton)), ui::Green);
    Shot(run.window, L"offer");
    e2e::ClickAt(run.window, offer.Button(kStartJobButton));
    const Mirror failed10(false, Failed, 10);
    ASSERT_TRUE(WaitForHeight(run.window, failed10));
    Shot(run.window, L"failed-10");

    // 11: the install folder's name is taken by a file. "Try again" has the focus: Enter.
    SetPlatformServiceStart(SERVICE_DEMAND_START);
    ASSERT_TRUE(standin::StartStandinService());
    ASSERT_TRUE(WriteWholeFile(InstallFolder(), "in the way"));
    e2e::PressKey(run.window, VK_RETURN);
    const Mirror failed11(false, Failed, 11);
    EXPECT_TRUE(WaitFor([&] { return ClientHeight(run.window) == working.Height(); }, 20000) ||
                ClientHeight(run.window) == failed11.Height());
    ASSERT_TRUE(WaitForHeight(run.window, failed11));
    Shot(run.window, L"failed-11");
    e2e::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.WaitForExit(30000), 11);
    ASSERT_TRUE(DeleteFileW(InstallFolder().c_str()));
  }
  {
    SCOPED_TRACE("install that works");
    // A running platform answers slowly here so that the working state can be seen.
    ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"ClstIni.exe", L"3000"));
    PageRun run(SetupExePath());
    ASSERT_NE(run.window, nullptr);
    e2e::ClickAt(run.window, offer.Button(kStartJobButton));
    ASSERT_TRUE(WaitForHeight(run.window, working, 30000));
    // The picture shows the bar part-way: it fills as the job's steps go by.
    WaitFor([] { return false; }, 2000);
    EXPECT_EQ(ClientHeight(run.window), working.Height()) << "the job ended before its picture";
    Shot(run.window, L"working");
    // The close box and Escape are refused while the job runs.
    PostMessageW(run.window, WM_CLOSE, 0, 0);
    e2e::PressKey(run.window, VK_ESCAPE);
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(IsWindow(run.window));
    const Mirror done(false, Done, 0);
    ASSERT_TRUE(WaitForHeight(run.window, done));
    ASSERT_TRUE(standin::SetStandinControl(L"Hang", L"ClstIni.exe", L""));
    Shot(run.window, L"done");
    EXPECT_EQ(StyleAt(run.window, done.Button(kStartLauncherButton)), ui::Green);
    // "Start it now" has the focus: Enter starts the installed launcher and closes the setup.
    e2e::PressKey(run.window, VK_RETURN);
    EXPECT_EQ(run.WaitForExit(30000), 0);
    EXPECT_TRUE(WaitFor([] { return !ListProcessIds(kLauncherFileName).empty(); }, 30000));
    HWND launcherWindow = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      return (launcherWindow = FindWindowW(ui::kPageClassName, L"Velmora Chronicles - Velmora Dodududi")) != nullptr;
    }, 30000));
    if (launcherWindow) e2e::SaveScreenshot(launcherWindow, L"setup-6-started-launcher" + DpiTag());
  }
  ExpectInstalled();
  {
    SCOPED_TRACE("removal through the uninstall entry's UninstallString");
    const SplitCommand command =
        SplitUninstallCommand(ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", RegistryView::Bits64));
    // The installed uninstaller hands over to its copy in TEMP and ends at once with 0.
    EXPECT_EQ(RunSetup(command.program, command.arguments), 0);
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindowW(ui::kPageClassName, L"Remove Velmora Dodududi")) != nullptr; },
                        30000));
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t image[MAX_PATH * 2] = {};
    DWORD imageLength = MAX_PATH * 2;
    ASSERT_TRUE(QueryFullProcessImageNameW(process.Get(), 0, image, &imageLength));
    const std::wstring copy(image, imageLength);
    // Under Wine every process runs elevated, so the installed uninstaller hands over to a
    // locked copy below the Windows folder's Temp.
    EXPECT_TRUE(IsLockedHandOverCopyPath(copy)) << WideToUtf8(copy);
    const Mirror removeOffer(true, Offer, 0);
    EXPECT_EQ(ClientHeight(window), removeOffer.Height());
    EXPECT_EQ(StyleAt(window, removeOffer.Button(kStartJobButton)), ui::Red);
    Shot(window, L"remove-offer");
    e2e::ClickAt(window, removeOffer.Button(kStartJobButton));
    const Mirror removed(true, Done, 0);
    ASSERT_TRUE(WaitForHeight(window, removed));
    Shot(window, L"removed");
    // "Close" has the focus.
    e2e::PressKey(window, VK_RETURN);
    EXPECT_EQ(WaitForSingleObject(process.Get(), 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.Get(), &code);
    EXPECT_EQ(code, 0u);
    ExpectAllRemoved();
    // Its page was up when the installed uninstaller ended: the copy goes at the next restart.
    EXPECT_TRUE(GoneOrGoingAtRestart(copy));
    EXPECT_TRUE(GoneOrGoingAtRestart(ParentFolder(copy)));
  }
  {
    SCOPED_TRACE("the failure pages of a declined prompt");
    for (bool remove : {false, true}) {
      PageRun run(DeclinedSetupExePath(), remove ? L"/uninstall" : L"");
      ASSERT_NE(run.window, nullptr);
      const Mirror first(remove, Offer, 0);
      const Mirror failed(remove, Failed, 12);
      e2e::ClickAt(run.window, first.Button(kStartJobButton));
      ASSERT_TRUE(WaitForHeight(run.window, failed, 30000));
      Shot(run.window, remove ? L"remove-failed-12" : L"failed-12");
      e2e::PressKey(run.window, VK_ESCAPE);
      EXPECT_EQ(run.WaitForExit(30000), 12);
    }
  }
  launcher_testing::EndEverything();
}

// A program of the same user as the setup that watches for a file the setup writes out to
// start (in folders named "<stem>-..." in TEMP and in the Windows folder's Temp) and tries,
// through ordinary Windows calls, to change it or its folder, putting bytes of its own in its
// place where it can. What it does while a program runs from that file is recorded: then the
// setup holds the file as it was written. (Just before the setup takes hold of a file it has
// written, only the folder's access list keeps others out, which Wine does not enforce; a
// change made then is caught by the setup's checks, and it writes the file afresh.)
class SameUserSwapper {
 public:
  SameUserSwapper(std::wstring folderStem, std::wstring fileName)
      : stem_(std::move(folderStem) + L"-"), name_(std::move(fileName)), thread_([this] { Watch(); }) {}
  ~SameUserSwapper() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int seenInTemp = 0;            // passes in which it found the file in a folder under TEMP
  int seenRunning = 0;           // passes in which a program ran from the file all along
  std::set<std::string> worked;  // the attempts that worked while a program ran from the file
  // Folders (by name) the swapper changed once no program ran from the file any more: the setup
  // lets go of a file after its program ended, and cannot clear a folder changed meanwhile.
  std::set<std::wstring> changedAfterwards;
  // The entries with `stem` in `folder` that the setup left and the swapper did not change.
  std::vector<std::wstring> LeftBySetup(const std::wstring& folder, const std::wstring& stem) const {
    std::vector<std::wstring> left;
    for (const std::wstring& name : EntriesIn(folder, stem)) {
      const size_t moved = name.find(L"-moved");
      if (changedAfterwards.count(moved == std::wstring::npos ? name : name.substr(0, moved)) == 0) {
        left.push_back(name);
      }
    }
    return left;
  }

 private:
  static constexpr char kReplacement[] = "MZ the same user's replacement";

  // The processes whose program is `file` itself. Another program of the same name (the remove
  // page's copy in TEMP waits on the locked copy) does not count: once the locked copy has ended,
  // what happens to its file no longer matters.
  std::vector<DWORD> RunningFrom(const std::wstring& file) const {
    std::vector<DWORD> from;
    for (DWORD id : ListProcessIds(name_)) {
      const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
      wchar_t image[MAX_PATH * 2] = {};
      DWORD length = MAX_PATH * 2;
      if (process && QueryFullProcessImageNameW(process.Get(), 0, image, &length) &&
          CompareStringOrdinal(image, static_cast<int>(length), file.c_str(), static_cast<int>(file.size()), TRUE) ==
              CSTR_EQUAL) {
        from.push_back(id);
      }
    }
    return from;
  }
  static bool AnyStillRunning(const std::vector<DWORD>& ids) {
    for (DWORD id : ids) {
      const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
      if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) return true;
    }
    return false;
  }
  // The attempts, each with whether it worked.
  std::vector<std::pair<const char*, bool>> Attack(const std::wstring& folder, const std::wstring& file) {
    std::vector<std::pair<const char*, bool>> tried;
    const std::wstring own = JoinPath(EnvironmentVariable(L"TEMP"), L"swapper-replacement.exe");
    testing_support::WriteBytes(own, kReplacement);
    {
      UniqueFile writer(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
      DWORD written = 0;
      tried.emplace_back("write the file",
                         writer && WriteFile(writer.Get(), kReplacement, sizeof kReplacement - 1, &written, nullptr));
    }
    tried.emplace_back("move another file over it", MoveFileExW(own.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    const bool renamed = MoveFileExW(file.c_str(), (file + L".moved").c_str(), 0);
    if (renamed) testing_support::WriteBytes(file, kReplacement);
    tried.emplace_back("rename it and put another in its place", renamed);
    const bool deleted = DeleteFileW(file.c_str());
    if (deleted) testing_support::WriteBytes(file, kReplacement);
    tried.emplace_back("delete it and put another in its place", deleted);
    const bool folderRenamed = MoveFileExW(folder.c_str(), (folder + L"-moved").c_str(), 0);
    if (folderRenamed) {
      CreateDirectoryW(folder.c_str(), nullptr);
      testing_support::WriteBytes(file, kReplacement);
    }
    tried.emplace_back("rename its folder and put another in its place", folderRenamed);
    return tried;
  }
  void Visit(const std::wstring& folder, bool inTemp) {
    const std::wstring file = JoinPath(folder, name_);
    if (!FileExists(file)) return;
    if (inTemp) ++seenInTemp;
    const std::vector<DWORD> before = RunningFrom(file);
    const auto tried = Attack(folder, file);
    if (before.empty() || !AnyStillRunning(before)) {
      for (const auto& [what, done] : tried) {
        if (done) changedAfterwards.insert(folder.substr(folder.find_last_of(L'\\') + 1));
      }
      return;
    }
    ++seenRunning;
    for (const auto& [what, done] : tried) {
      if (done) worked.insert(what);
    }
  }
  void Watch() {
    const std::wstring temp = EnvironmentVariable(L"TEMP");
    const std::wstring windowsTemp = ProtectedTempFolder();
    while (!stop_) {
      for (const std::wstring& name : EntriesIn(temp, stem_)) {
        if (name.find(L"-moved") == std::wstring::npos) Visit(JoinPath(temp, name), true);
      }
      for (const std::wstring& name : EntriesIn(windowsTemp, stem_)) {
        if (name.find(L"-moved") == std::wstring::npos) Visit(JoinPath(windowsTemp, name), false);
      }
      Sleep(1);
    }
  }

  const std::wstring stem_;
  const std::wstring name_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// 8. Regression: the platform's installer was written into a folder under the user's TEMP and
// started by its path, so a program of the same user could put its own program in its place in
// time, which then ran with raised rights. Now every attempt fails and the real installer runs.
TEST(SetupScenario, ASameUserProgramCannotSwapThePlatformInstaller) {
  InstallSteamAndGame();
  ASSERT_TRUE(PlatformFolder().empty());
  SameUserSwapper swapper(L"VelmoraDodududi-setup", kPlatformInstallerName);
  const long code = RunSetup(SetupExePath(), L"/S");
  swapper.Stop();
  EXPECT_EQ(code, 0);
  EXPECT_GT(swapper.seenRunning, 0) << "the swapper never tried while the installer ran";
  EXPECT_EQ(swapper.worked, std::set<std::string>{}) << "attempts of the same user that worked";
  EXPECT_EQ(standin::ReadClassicInstallerLog(),
            (std::vector<std::wstring>{L"Cloister-Classic-x64-v5.74.1.exe /S", L"Cloister-Classic-x64-v5.74.1.exe -> 0"}))
      << "the carried installer ran, and only it";
  // It was written below the Windows folder's Temp, in a folder that is gone again.
  EXPECT_EQ(swapper.LeftBySetup(ProtectedTempFolder(), L"VelmoraDodududi-setup"), std::vector<std::wstring>{});
  EXPECT_TRUE(TempEntries(L"VelmoraDodududi-setup").empty());
  EXPECT_EQ(InstalledPlatformMark(), 1u);
  ExpectInstalled();
}

// 9. Regression: without raised rights, the installed uninstaller copied itself into a folder
// under the user's TEMP and that copy started itself elevated, so a program of the same user
// could put a program of its own in the copy's place first. Now the installed uninstaller, which
// no such program can change, elevates first, and the elevated process makes its locked copy;
// the exit code still travels back to the caller.
TEST(SetupScenario, UnelevatedRemovalElevatesBeforeItMakesItsCopy) {
  InstallSteamAndGame();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  // The installed uninstaller as a user's unelevated process whose prompt is answered with Yes.
  ASSERT_TRUE(CopyFileW(PromptedSetupExePath().c_str(), Installed(kUninstallerFileName).c_str(), FALSE));
  const size_t logStart = LogSize();
  {
    SameUserSwapper swapper(kHandOverFolderStem, kUninstallCopyName);
    EXPECT_EQ(RunQuietUninstallString(), 0);
    swapper.Stop();
    EXPECT_EQ(swapper.seenInTemp, 0) << "a copy was made in a folder of the user's";
    EXPECT_GT(swapper.seenRunning, 0) << "the swapper never tried while the locked copy ran";
    EXPECT_EQ(swapper.worked, std::set<std::string>{}) << "attempts of the same user that worked";
    EXPECT_EQ(swapper.LeftBySetup(ProtectedTempFolder(), kHandOverFolderStem), std::vector<std::wstring>{})
        << "the waited-for copy is gone";
  }
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"uninstall: start"), 1u);
  EXPECT_EQ(Count(log, L"uninstall: removing Cloister Classic"), 1u);
  EXPECT_EQ(Count(log, L"uninstall: done"), 1u);
  EXPECT_TRUE(TempEntries(kHandOverFolderStem).empty());
  EXPECT_TRUE(PlatformFolder().empty());
  ExpectAllRemoved();

  // The remove page that the UninstallString brings up runs from a copy in TEMP with the user's
  // rights. That copy holds itself and its folder while it runs, and its removal elevates it,
  // whereupon the elevated process makes its locked copy as before.
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  ASSERT_TRUE(CopyFileW(PromptedSetupExePath().c_str(), Installed(kUninstallerFileName).c_str(), FALSE));
  {
    SameUserSwapper swapper(kHandOverFolderStem, kUninstallCopyName);
    const SplitCommand command =
        SplitUninstallCommand(ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", RegistryView::Bits64));
    EXPECT_EQ(RunSetup(command.program, command.arguments), 0);
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindowW(ui::kPageClassName, L"Remove Velmora Dodududi")) != nullptr; },
                        30000));
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    const Mirror removeOffer(true, Offer, 0);
    e2e::ClickAt(window, removeOffer.Button(kStartJobButton));
    const Mirror removed(true, Done, 0);
    ASSERT_TRUE(WaitForHeight(window, removed));
    e2e::PressKey(window, VK_RETURN);
    EXPECT_EQ(WaitForSingleObject(process.Get(), 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.Get(), &code);
    EXPECT_EQ(code, 0u);
    swapper.Stop();
    EXPECT_GT(swapper.seenInTemp, 0) << "the page's copy lies in TEMP";
    EXPECT_GT(swapper.seenRunning, 0);
    EXPECT_EQ(swapper.worked, std::set<std::string>{}) << "attempts of the same user that worked";
    EXPECT_EQ(swapper.LeftBySetup(ProtectedTempFolder(), kHandOverFolderStem), std::vector<std::wstring>{})
        << "the waited-for copy is gone";
  }
  ExpectAllRemoved();
  launcher_testing::EndEverything();
}

// A program of the same user as the setup that waits until the setup holds a file it has written
// to start (in a folder "<stem>-..." below the Windows folder's Temp), then renames that folder
// away through a handle opened only to read attributes, which asks no delete access and so
// clashes with no sharing mode where such a rename is let through (as under Wine); then it makes
// a new folder of the same name and puts `program` there under the file's name.
class HeldFolderRenamer {
 public:
  HeldFolderRenamer(std::wstring folderStem, std::wstring fileName, std::wstring program)
      : stem_(std::move(folderStem) + L"-"), name_(std::move(fileName)), program_(std::move(program)),
        thread_([this] { Watch(); }) {}
  ~HeldFolderRenamer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> swapped = false;  // a folder was renamed away and the program put in its place

 private:
  // Written to the end and held: it opens for reading once no one writes it, but not for writing.
  static bool Held(const std::wstring& file) {
    if (!UniqueFile(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))) {
      return false;
    }
    const UniqueFile writer(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    return !writer && GetLastError() == ERROR_SHARING_VIOLATION;
  }
  static bool RenameByAttributesHandle(const std::wstring& from, const std::wstring& to) {
    const UniqueFile folder(CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return false;
    std::vector<BYTE> buffer(offsetof(FILE_RENAME_INFO, FileName) + (to.size() + 1) * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    memcpy(rename->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(folder.Get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
  }
  void Watch() {
    const std::wstring windowsTemp = ProtectedTempFolder();
    while (!stop_ && !swapped) {
      for (const std::wstring& name : EntriesIn(windowsTemp, stem_)) {
        const std::wstring folder = JoinPath(windowsTemp, name);
        const std::wstring file = JoinPath(folder, name_);
        if (name.find(L"-moved") != std::wstring::npos || !Held(file)) continue;
        if (RenameByAttributesHandle(folder, folder + L"-moved") && CreateDirectoryW(folder.c_str(), nullptr) &&
            CopyFileW(program_.c_str(), file.c_str(), TRUE)) {
          swapped = true;
          break;
        }
      }
      Sleep(1);
    }
  }

  const std::wstring stem_;
  const std::wstring name_;
  const std::wstring program_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// Whether a line of `log` tells that `fileName` was not started because it was moved away.
bool LogsMovedAway(const std::vector<std::wstring>& log, const std::wstring& fileName) {
  return std::any_of(log.begin(), log.end(), [&](const std::wstring& line) {
    return line.starts_with(L"could not start ") && line.find(L"\\" + fileName + L"\" ") != std::wstring::npos &&
           line.ends_with(L" (it was moved away)");
  });
}

// 10. Regression: a program of the same user renamed the held folder below the Windows folder's
// Temp away and put a folder of its own with its own program under that name, and the setup
// started that program with raised rights. Now it never runs, and the run ends with a failure.
TEST(SetupScenario, ARenamedHeldFolderNeverStartsAForeignProgram) {
  InstallSteamAndGame();
  ASSERT_TRUE(PlatformFolder().empty());
  // A program that records each of its runs in %TEMP%\<its own name>.ran.
  const std::wstring foreign = testing_support::TestProgramFolder() + L"\\freshen-fake-setup.exe";
  ASSERT_TRUE(FileExists(foreign));
  const auto ran = [](const std::wstring& name) { return FileExists(JoinPath(EnvironmentVariable(L"TEMP"), name + L".ran")); };
  {
    SCOPED_TRACE("the platform's installer");
    const size_t logStart = LogSize();
    HeldFolderRenamer renamer(L"VelmoraDodududi-setup", kPlatformInstallerName, foreign);
    const long code = RunSetup(SetupExePath(), L"/S");
    renamer.Stop();
    ASSERT_TRUE(renamer.swapped) << "the folder was never renamed away";
    EXPECT_FALSE(ran(kPlatformInstallerName)) << "the same user's program ran in the installer's place";
    EXPECT_EQ(code, 10);
    const std::vector<std::wstring> log = LogLinesSince(logStart);
    EXPECT_TRUE(LogsMovedAway(log, kPlatformInstallerName));
    EXPECT_EQ(Count(log, L"install: Cloister's installer ended with 1 and Cloister does not run"), 1u);
    EXPECT_EQ(Count(log, L"install: done"), 0u);
    EXPECT_EQ(standin::ReadClassicInstallerLog(), std::vector<std::wstring>{});
    EXPECT_TRUE(PlatformFolder().empty());
  }
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  ExpectInstalled();
  {
    SCOPED_TRACE("the installed uninstaller's hand-over copy");
    const size_t logStart = LogSize();
    HeldFolderRenamer renamer(kHandOverFolderStem, kUninstallCopyName, foreign);
    const long code = RunQuietUninstallString();
    renamer.Stop();
    ASSERT_TRUE(renamer.swapped) << "the folder was never renamed away";
    EXPECT_FALSE(ran(kUninstallCopyName)) << "the same user's program ran in the copy's place";
    EXPECT_EQ(code, 1);
    const std::vector<std::wstring> log = LogLinesSince(logStart);
    EXPECT_TRUE(LogsMovedAway(log, kUninstallCopyName));
    EXPECT_EQ(Count(log, L"uninstall: start"), 0u);
    ExpectInstalled();
  }
  launcher_testing::EndEverything();
}

// The update, as the launcher's "Update now" runs it: the setup of a later version started
// elevated with "/update" from the system folder, while the launcher that started it closes.

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

std::wstring ImagePath(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  wchar_t image[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  if (!process || !QueryFullProcessImageNameW(process.Get(), 0, image, &length)) return {};
  return std::wstring(image, length);
}

struct WindowOf {
  DWORD processId = 0;
  HWND found = nullptr;
};

HWND VisibleWindowOf(DWORD processId) {
  WindowOf search{processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<WindowOf*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A stand-in game started as Steam starts it: in `box` (empty: the computer's own Steam).
struct RunningGame {
  UniqueHandle process;
  DWORD id = 0;
  HWND window = nullptr;
  ~RunningGame() {
    if (process) TerminateProcess(process.Get(), 0);
  }
};

void StartStandInGame(const standin::SteamInstall& steam, const std::wstring& box, RunningGame* game) {
  std::wstring commandLine = Quote(steam.gameExe);
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  SetEnvironmentVariableW(L"CLST_BOX", box.empty() ? nullptr : box.c_str());
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &info);
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
  ASSERT_TRUE(started);
  game->process.Reset(info.hProcess);
  UniqueHandle thread(info.hThread);
  game->id = info.dwProcessId;
  ASSERT_TRUE(WaitFor([&] { return (game->window = VisibleWindowOf(game->id)) != nullptr; }, 30000));
}

bool Titled(HWND window, const std::wstring& title) { return launcher_testing::WindowTitle(window) == title; }

bool StillRuns(const UniqueHandle& process) { return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT; }

// The installed launcher started as the player starts it, playing the two characters' games.
void StartInstalledLauncher(e2e::LauncherRun* launcher, const RunningGame& first, const RunningGame& second) {
  launcher->exe = Installed(kLauncherFileName);
  ASSERT_TRUE(launcher->Start());
  ASSERT_TRUE(WaitFor([&] {
    return Titled(first.window, L"Velmora Chronicles - Ann") && Titled(second.window, L"Velmora Chronicles - Bo");
  }, 30000)) << "the installed launcher takes up the running games";
}

void NameTwoCharacters() {
  Settings settings;
  settings.characterCount = 2;
  settings.names[1] = L"Ann";
  settings.names[2] = L"Bo";
  SaveSettings(settings);
}

void ExpectNothingLeftAside() {
  for (const std::wstring& name : UpdatedFileNames()) {
    EXPECT_FALSE(FileExists(Installed(name) + kAsideSuffix)) << WideToUtf8(name);
    EXPECT_FALSE(FileExists(Installed(name) + kNewSuffix)) << WideToUtf8(name);
  }
}

// Whether the process runs with raised rights; true also when that cannot be read.
bool RunsElevated(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  UniqueHandle token;
  TOKEN_ELEVATION elevation = {1};
  DWORD size = 0;
  if (!process || !OpenProcessToken(process.Get(), TOKEN_QUERY, token.Put()) ||
      !GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) {
    return true;
  }
  return elevation.TokenIsElevated != 0;
}

// The one launcher running, from the installed file; 0 when there is none or more than one.
DWORD TheRunningLauncher() {
  const std::vector<DWORD> launchers = ListProcessIds(kLauncherFileName);
  if (launchers.size() != 1) return 0;
  EXPECT_TRUE(SameFolder(ImagePath(launchers[0]), Installed(kLauncherFileName))) << WideToUtf8(ImagePath(launchers[0]));
  return launchers[0];
}

// 11. The update while two characters play: the games keep running, the new launcher of the
// later version starts as the player and takes them up, the previous files go, the uninstall
// entry shows the new version and the platform is left alone.
TEST(SetupScenario, UpdateWhileTwoGamesRunStartsTheNewLauncherForThePlayer) {
  const standin::SteamInstall steam = InstallSteamAndGame();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  NameTwoCharacters();
  const std::vector<std::wstring> platformInstallerRuns = standin::ReadClassicInstallerLog();
  RunningGame first, second;
  StartStandInGame(steam, L"", &first);
  StartStandInGame(steam, kBox2, &second);
  e2e::LauncherRun previous;
  StartInstalledLauncher(&previous, first, second);

  const size_t logStart = LogSize();
  // "Update now": the launcher starts the setup and closes; it may still be closing when the
  // setup begins.
  PostMessageW(previous.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunSetup(NextSetupExePath(), L"/update", SystemFolder()), 0);
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"update: start"), 1u);
  EXPECT_EQ(Count(log, L"update: version 9.9.9 is in place, the previous files kept aside; starting its launcher"), 1u);
  EXPECT_EQ(Count(log, L"update: done: the launcher of version 9.9.9 has started"), 1u);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::wstring& line) {
              return line.find(L"with the setup's own rights") != std::wstring::npos;
            }), 0) << "the new launcher runs with the desktop user's token";
  EXPECT_NE(previous.WaitForExit(0), -1) << "the previous launcher has closed";

  // One launcher runs: the new one, of the later version, with its window up.
  const DWORD launcher = TheRunningLauncher();
  ASSERT_NE(launcher, 0u);
  EXPECT_NE(launcher, previous.processId);
  EXPECT_FALSE(RunsElevated(launcher)) << "started as the player, not with the setup's raised rights";
  EXPECT_EQ(ProgramProductVersion(ImagePath(launcher)), L"9.9.9");
  EXPECT_EQ(ReadBytes(Installed(kLauncherFileName)),
            ReadBytes(testing_support::TestProgramFolder() + L"\\VelmoraDodududi-Next.exe"));
  HWND window = FindWindowW(ui::kPageClassName, kLauncherWindowTitle);
  DWORD windowOwner = 0;
  GetWindowThreadProcessId(window, &windowOwner);
  EXPECT_EQ(windowOwner, launcher);

  // Both games kept running and are the new launcher's: titles taken from them come back.
  EXPECT_TRUE(StillRuns(first.process));
  EXPECT_TRUE(StillRuns(second.process));
  SetWindowTextW(first.window, L"VelmoraChronicles");
  SetWindowTextW(second.window, L"VelmoraChronicles");
  EXPECT_TRUE(WaitFor([&] {
    return Titled(first.window, L"Velmora Chronicles - Ann") && Titled(second.window, L"Velmora Chronicles - Bo");
  }, 30000)) << "the new launcher takes up both running games";

  // The uninstaller is the later setup; nothing of the previous files is left; the entry shows
  // the new version; the platform was not touched.
  EXPECT_EQ(ReadBytes(Installed(kUninstallerFileName)), ReadBytes(NextSetupExePath()));
  EXPECT_EQ(ReadBytes(Installed(kNoticesFileName)).rfind("Velmora Dodududi - third-party notices\n", 0), 0u);
  ExpectNothingLeftAside();
  EXPECT_EQ(Sorted(KeyValues(kUninstallKey)), ExpectedUninstallEntry(L"9.9.9"));
  EXPECT_EQ(standin::ReadClassicInstallerLog(), platformInstallerRuns);
  EXPECT_EQ(InstalledPlatformMark(), 1u);
  EXPECT_TRUE(ServiceRunning(L"ClstSvc"));
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kOwnKey, kRefusedUpdateVersionValue, RegistryView::Bits64), L"");

  launcher_testing::EndProcess(launcher);
}

// 12. A new launcher that cannot start (it ends at once, or it hangs without a window for the
// whole minute): the previous files come back, the previous launcher runs again (and takes up
// the games), and the version is recorded as refused.
TEST(SetupScenario, UpdateWhoseLauncherCannotStartPutsThePreviousOneBack) {
  const standin::SteamInstall steam = InstallSteamAndGame();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  NameTwoCharacters();
  const std::vector<std::wstring> entry = Sorted(KeyValues(kUninstallKey));
  const std::string notices = ReadBytes(Installed(kNoticesFileName));
  RunningGame first, second;
  StartStandInGame(steam, L"", &first);
  StartStandInGame(steam, kBox2, &second);
  e2e::LauncherRun previous;
  StartInstalledLauncher(&previous, first, second);

  struct Case {
    std::wstring setup;
    const char* why;
  };
  const Case cases[] = {
      {BrokenSetupExePath(), "a new launcher that ends at once"},
      {HungSetupExePath(), "a new launcher that hangs without a window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    {
      UniqueKey own;
      ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kOwnKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, own.Put()), ERROR_SUCCESS);
      RegDeleteValueW(own.Get(), kRefusedUpdateVersionValue);
    }
    // The launcher running now (the one the test started, then the one put back) starts the
    // update and closes.
    HWND running = FindWindowW(ui::kPageClassName, kLauncherWindowTitle);
    ASSERT_NE(running, nullptr);
    const size_t logStart = LogSize();
    PostMessageW(running, WM_CLOSE, 0, 0);
    EXPECT_EQ(RunSetup(c.setup, L"/update", SystemFolder()), 15);
    const std::vector<std::wstring> log = LogLinesSince(logStart);
    EXPECT_EQ(Count(log, L"update: version 9.9.9 is in place, the previous files kept aside; starting its launcher"), 1u);
    EXPECT_EQ(Count(log, L"update: the launcher of version 9.9.9 did not start; the previous files are back and that "
                         L"version is not offered again"),
              1u);
    EXPECT_EQ(Count(log, L"update: the previous launcher is started again"), 1u);
    EXPECT_EQ(Count(log, L"update: done: the launcher of version 9.9.9 has started"), 0u);

    // The previous files are back, nothing is left aside, the entry is as it was. A new
    // launcher still held as it was ended could only be moved aside: it goes at the restart.
    EXPECT_EQ(ReadBytes(Installed(kLauncherFileName)), ReadBytes(e2e::LauncherExePath()));
    EXPECT_EQ(ReadBytes(Installed(kUninstallerFileName)), ReadBytes(SetupExePath()));
    EXPECT_EQ(ReadBytes(Installed(kNoticesFileName)), notices);
    ExpectNothingLeftAside();
    EXPECT_TRUE(GoneOrGoingAtRestart(Installed(kLauncherFileName) + L".old"));
    EXPECT_EQ(Sorted(KeyValues(kUninstallKey)), entry);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kOwnKey, kRefusedUpdateVersionValue, RegistryView::Bits64), L"9.9.9");
    EXPECT_EQ(InstalledPlatformMark(), 1u) << "the own key keeps its other value";

    // The previous launcher runs again, alone (the new one was ended), with its window up, and
    // takes up the games, which kept running throughout.
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      window = FindWindowW(ui::kPageClassName, kLauncherWindowTitle);
      return window != nullptr && window != running;
    }, 30000));
    const DWORD launcher = TheRunningLauncher();
    ASSERT_NE(launcher, 0u);
    EXPECT_EQ(ProgramProductVersion(ImagePath(launcher)), OwnProductVersion());
    EXPECT_FALSE(RunsElevated(launcher)) << "started again as the player";
    EXPECT_TRUE(StillRuns(first.process));
    EXPECT_TRUE(StillRuns(second.process));
    SetWindowTextW(second.window, L"VelmoraChronicles");
    EXPECT_TRUE(WaitFor([&] { return Titled(second.window, L"Velmora Chronicles - Bo"); }, 30000));
  }
  for (DWORD launcher : ListProcessIds(kLauncherFileName)) launcher_testing::EndProcess(launcher);
}

// 13. "/update" where nothing is installed, and where it runs without raised rights: refused
// with 14, nothing changed, no elevation asked for.
TEST(SetupScenario, UpdateRefusedWithoutAnInstallOrRaisedRights) {
  InstallSteamAndGame();
  const size_t logStart = LogSize();
  EXPECT_EQ(RunSetup(NextSetupExePath(), L"/update", SystemFolder()), 14);
  const std::vector<std::wstring> log = LogLinesSince(logStart);
  EXPECT_EQ(Count(log, L"update: refused: Velmora Dodududi is not installed"), 1u);
  ExpectNothingOfTheLauncherInstalled();
  EXPECT_FALSE(KeyExists(kOwnKey));
  EXPECT_TRUE(ListProcessIds(kLauncherFileName).empty()) << "nothing to start";

  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  const std::vector<std::wstring> entry = Sorted(KeyValues(kUninstallKey));
  const size_t unelevatedStart = LogSize();
  // The test build that runs as a user's process without raised rights (whose prompt, were
  // one shown, would be declined).
  EXPECT_EQ(RunSetup(DeclinedSetupExePath(), L"/update", SystemFolder()), 14);
  const std::vector<std::wstring> unelevatedLog = LogLinesSince(unelevatedStart);
  EXPECT_EQ(unelevatedLog, std::vector<std::wstring>{L"update: refused: it runs without raised rights"});
  EXPECT_EQ(ReadBytes(Installed(kLauncherFileName)), ReadBytes(e2e::LauncherExePath()));
  EXPECT_EQ(ReadBytes(Installed(kUninstallerFileName)), ReadBytes(SetupExePath()));
  EXPECT_EQ(Sorted(KeyValues(kUninstallKey)), entry);
  ExpectNothingLeftAside();
  EXPECT_TRUE(ListProcessIds(kLauncherFileName).empty());
}

// 14. An update cut short (the computer went off) leaves the previous files aside and new ones
// beside their places: the removal takes them with the rest, and the folder goes.
TEST(SetupScenario, RemovalTakesWhatAnUpdateCutShortLeft) {
  InstallSteamAndGame();
  ASSERT_EQ(RunSetup(SetupExePath(), L"/S"), 0);
  std::vector<std::wstring> leftovers;
  for (const std::wstring& name : UpdatedFileNames()) {
    for (const wchar_t* suffix : {kAsideSuffix, kNewSuffix}) {
      leftovers.push_back(Installed(name + suffix));
      ASSERT_TRUE(WriteWholeFile(leftovers.back(), "left by an update cut short\n"));
    }
  }
  EXPECT_EQ(RunQuietUninstallString(), 0);
  for (const std::wstring& leftover : leftovers) EXPECT_FALSE(FileExists(leftover)) << WideToUtf8(leftover);
  ExpectAllRemoved();
}

}  // namespace
