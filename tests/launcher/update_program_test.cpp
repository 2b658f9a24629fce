// The built launcher and new versions: "--check-update" against its built-in address, the
// switch that turns every look off (the server sees no request), and the running launcher that
// shows the ready version and, on "Update now", starts the checked setup with "/update" and
// closes while the games keep running.

#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/launcher_page.h"
#include "launcher/update/check_command.h"
#include "launcher/update/held_setup.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/support/accessible_reader.h"
#include "tests/support/scratch.h"
#include "ui/page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using launcher_testing::EndProcess;
using launcher_testing::StartGame;
using launcher_testing::WaitFor;

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new launcher_testing::StandInWorld);

// Turns a Linux path into a drive-Z Windows path by putting "Z:" in front and turning each forward
// slash into a backslash, so "/tmp/srv" becomes "Z:\tmp\srv".
std::wstring WinePath(const std::string& linuxPath) {
  std::wstring path = L"Z:" + Utf8ToWide(linuxPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::wstring LauncherExe() {
  return JoinPath(ParentFolder(standin::StandinProgramsFolder()), L"VelmoraDodududi.exe");
}
// TEST_BINARY_DIR is a string literal from the build, joined to "/updateserver" at compile time,
// so the server folder is found wherever the build tree lies.
std::wstring ServerFolder() { return WinePath(TEST_BINARY_DIR "/updateserver"); }
// What the launcher's built-in address names on the test server.
std::wstring PublishedDocument() { return JoinPath(ServerFolder(), L"www\\launcher\\release.json"); }
// The test server appends to this log for each request it sees at the launcher's address; the
// tests compare counts before and after a run, so lines from earlier tests never matter.
std::wstring RequestLog() { return JoinPath(ServerFolder(), L"launcher-requests.log"); }
// One request is one line, so the count of newline bytes is the count of requests.
size_t RequestCount() {
  const std::string log = testing_support::ReadBytes(RequestLog());
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

// Publishes one of the signed test documents at the built-in address.
void Publish(const std::wstring& caseName) {
  // A case file that is missing or empty fails the ASSERT, which leaves only this helper; the
  // calling test goes on with the failure recorded.
  const std::string bytes =
      testing_support::ReadBytes(JoinPath(ServerFolder(), L"www\\launcher-cases\\" + caseName + L".json"));
  ASSERT_FALSE(bytes.empty());
  CreateFolders(ParentFolder(PublishedDocument()));
  ASSERT_TRUE(WriteWholeFile(PublishedDocument(), bytes));
}

// Loads the whole settings, changes only the update switch and saves them back, so every other
// setting keeps its value.
void SetUpdateSwitch(bool on) {
  Settings settings = LoadSettings();
  settings.checkForUpdates = on;
  SaveSettings(settings);
}

// exitCode starts as STILL_ACTIVE, so a launcher that could not be started or did not end in time
// reports that value, which matches none of the codes the tests expect.
struct CommandRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string output;
};

// Runs the launcher with `arguments`, its output into a file, and waits for it.
CommandRun RunLauncher(const std::wstring& arguments) {
  // The scratch folder, with the output file in it, lasts only for this call; the bytes are read
  // out before it goes.
  testing_support::ScratchFolder scratch;
  const std::wstring outPath = scratch / L"out.txt";
  // The handle is made inheritable and CreateProcessW is told to inherit handles, so the child
  // writes both standard output and standard error into this one file.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION info{};
  std::wstring commandLine = L"\"" + LauncherExe() + L"\" " + arguments;
  CommandRun run;
  // The quoted program path stays one argument even if it holds spaces, and the rest of the
  // command line follows after one space.
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    // Waits at most 120000 ms, two minutes; on a timeout the exit code is left at STILL_ACTIVE and
    // the process is not ended here.
    if (WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &run.exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  // Our copy of the file handle is closed only after the child is done, and the file is read only
  // then, so the output is complete.
  CloseHandle(out);
  run.output = testing_support::ReadBytes(outPath);
  return run;
}

// Counts the names in the player's updates folder that begin with "setup-"; with no match
// FindFirstFileW fails and the count is 0.
int SetupFoldersLeft() {
  int count = 0;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW(JoinPath(UpdatesFolder(), L"setup-*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do ++count;
  while (FindNextFileW(find, &found));
  FindClose(find);
  return count;
}

class UpdateProgramTest : public testing::Test {
 protected:
  // The page's buttons are read through its accessible object, a COM object.
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  // Deleting the published document leaves the server with nothing to give, so each test publishes
  // what it needs and a later test can rely on a 404.
  void TearDown() override {
    DeleteFileW(PublishedDocument().c_str());
    CoUninitialize();
  }
  // Each test gets its own settings file through this member, so the switch a test sets does not
  // carry into the next test.
  launcher_testing::ScopedSettingsFile keepSettings;
};

// Each case publishes one document, or none at all, runs "--check-update" once, and checks the
// exit code, a piece of the printed line, that the server saw a request, that no setup was kept
// and that no window opened.
TEST_F(UpdateProgramTest, CheckUpdateCommandPrintsWhatItFoundAndKeepsNothing) {
  const struct {
    const wchar_t* published;
    DWORD exitCode;
    const char* printed;
  } cases[] = {
      {L"good", kCheckFoundVersion, "version 99.0.0 is ready"},
      {L"minor-newer", kCheckFoundVersion, "is ready"},
      {L"equal", kCheckFoundNothing, "is not newer than the running"},
      {L"other-key", kCheckFoundNothing, "signature does not hold"},
      {nullptr, kCheckFoundNothing, "status 404"},
  };
  SetUpdateSwitch(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.published ? WideToUtf8(c.published) : "nothing published");
    // Deleting first makes the case with no document get a 404 even though an earlier case
    // published one.
    DeleteFileW(PublishedDocument().c_str());
    if (c.published) Publish(c.published);
    const size_t requestsBefore = RequestCount();
    const CommandRun run = RunLauncher(L"--check-update");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    // At least one new line in the log, not exactly one, since the command may ask more than once.
    EXPECT_GE(RequestCount(), requestsBefore + 1) << "the document was asked for at the built-in address";
    EXPECT_EQ(SetupFoldersLeft(), 0) << "the command keeps nothing it downloaded";
    EXPECT_EQ(FindWindowW(ui::kPageClassName, kLauncherTitle), nullptr) << "the command opens no window";
  }
}

// With the switch off, both "--check-update" and the running window must leave the server's
// request count where it was before.
TEST_F(UpdateProgramTest, SwitchOffSendsNoRequestAtAll) {
  Publish(L"good");
  SetUpdateSwitch(false);
  const size_t requestsBefore = RequestCount();
  const CommandRun run = RunLauncher(L"--check-update");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(kCheckTurnedOff)) << run.output;
  EXPECT_NE(run.output.find("turned off"), std::string::npos) << run.output;

  // Nor does the launcher window, over several of its passes.
  PROCESS_INFORMATION info{};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring commandLine = L"\"" + LauncherExe() + L"\"";
  // The window is started without inherited handles and with no output file, since only the
  // server's log is checked.
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(info.hThread);
  ASSERT_TRUE(WaitFor([] { return FindWindowW(ui::kPageClassName, kLauncherTitle) != nullptr; }));
  Sleep(4000);  // passes run once a second; the first would have looked
  // A posted WM_CLOSE closes the window as a player would; the process must then end within 20000
  // ms.
  PostMessageW(FindWindowW(ui::kPageClassName, kLauncherTitle), WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  EXPECT_EQ(RequestCount(), requestsBefore) << "the server's log shows a request";
}

// The launcher page's buttons as a screen reader sees them, from outside its process.
long ButtonChild(HWND window, const std::wstring& name) {
  const ui::UniqueCom<IAccessible> object = testing_support::ClientObject(window);
  if (!object) return -1;
  const std::vector<testing_support::ChildRead> children = testing_support::ReadChildren(object.Get());
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].name.find(name) == 0) return static_cast<long>(i + 1);
  }
  return -1;
}

// Two games run while the launcher finds the published version, holds its setup and, on "Update
// now", ends with code 0; the setup must then start with "/update" in the system folder while both
// games still run.
TEST_F(UpdateProgramTest, UpdateNowStartsTheCheckedSetupAndClosesWhileGamesPlay) {
  Publish(L"good");
  SetUpdateSwitch(true);
  testing_support::ScratchFolder scratch;
  const std::wstring record = scratch / L"setup-started.txt";
  // Set before the launcher starts, so it is inherited; the setup the launcher starts writes its
  // arguments and working folder to this file.
  SetEnvironmentVariableW(L"VELMORA_UPDATE_RECORD", record.c_str());

  const DWORD game1 = StartGame(L"");
  const DWORD game2 = StartGame(L"VelmoraAccount2");

  PROCESS_INFORMATION info{};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring commandLine = L"\"" + LauncherExe() + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(info.hThread);
  // A launcher a failed step left running is ended by its id.
  struct EndLauncher {
    HANDLE process;
    ~EndLauncher() {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
      CloseHandle(process);
    }
  } endLauncher{info.hProcess};
  HWND window = nullptr;
  // The lambda keeps the window it found, so the steps below use the same handle the wait saw.
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindowW(ui::kPageClassName, kLauncherTitle)) != nullptr; }));
  // The look runs on its own thread once the window is up; the line comes when it is done.
  ASSERT_TRUE(WaitFor([&] { return ButtonChild(window, L"Update now") > 0; }, 60000)) << "no \"Update now\"";
  EXPECT_GT(ButtonChild(window, L"What's new"), 0);
  EXPECT_EQ(SetupFoldersLeft(), 1) << "the checked setup is held in the player's updates folder";

  const ui::UniqueCom<IAccessible> object = testing_support::ClientObject(window);
  ASSERT_TRUE(object);
  // accDoDefaultAction on the button's child id presses it as a screen reader would, from outside
  // the launcher's process.
  EXPECT_EQ(object.Get()->accDoDefaultAction(testing_support::Child(ButtonChild(window, L"Update now"))), S_OK);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0) << "the launcher did not close";
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(info.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);

  // The setup can start after the launcher has closed, so the record file is waited for on its
  // own, up to 30000 ms.
  ASSERT_TRUE(WaitFor([&] { return FileExists(record); }, 30000)) << "the setup did not start";
  const std::string started = testing_support::ReadBytes(record);
  EXPECT_NE(started.find("arguments: /update\r\n"), std::string::npos) << started;
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_NE(Utf8ToWide(started).find(L"folder: " + std::wstring(system)), std::wstring::npos)
      << "the system folder is the setup's working folder: " << started;

  // The games play on.
  for (DWORD game : {game1, game2}) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, game);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a game ended with the launcher";
    CloseHandle(process);
  }
  EndProcess(game1);
  EndProcess(game2);
  // Clearing the variable keeps launchers started by later tests from inheriting it.
  SetEnvironmentVariableW(L"VELMORA_UPDATE_RECORD", nullptr);
}

}  // namespace
