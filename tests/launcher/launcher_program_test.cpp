// VelmoraDodududi.exe as the user starts it: one window per computer, the box-preparation
// mode, and a window that ends without ending the games.

#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/launcher_page.h"
#include "shared/box_commands.h"
#include "shared/box_paths.h"
#include "shared/box_preparation.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/registry.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "standins/common/box_view.h"
#include "tests/launcher/stand_in_world.h"
#include "ui/page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

using launcher_testing::EndProcess;
using launcher_testing::WaitFor;
using launcher_testing::WindowTitle;

std::wstring LauncherExe() {
  return JoinPath(ParentFolder(standin::StandinProgramsFolder()), L"VelmoraDodududi.exe");
}

struct Started {
  UniqueHandle process;
  DWORD id = 0;
};

Started Start(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return {};
  }
  const UniqueHandle thread(info.hThread);
  return {UniqueHandle(info.hProcess), info.dwProcessId};
}

DWORD WaitExit(const Started& started, DWORD timeoutMs = 20000) {
  if (WaitForSingleObject(started.process.Get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(started.process.Get(), &code);
  return code;
}

HWND LauncherWindow() { return FindWindowW(ui::kPageClassName, kLauncherTitle); }

// Log lines written by one process.
std::vector<std::wstring> LogLinesOf(DWORD processId) {
  std::vector<std::wstring> lines;
  const std::wstring text = ReadTextFile(LogFilePath());
  const std::wstring tag = L"[" + std::to_wstring(processId) + L"] ";
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(L'\n', begin);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.find(tag) != std::wstring::npos) lines.push_back(line.substr(line.find(tag) + tag.size()));
    begin = end + 1;
  }
  return lines;
}

const testing::Environment* const g_world = testing::AddGlobalTestEnvironment(new launcher_testing::StandInWorld);

class LauncherProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    Settings settings;
    settings.characterCount = 3;
    settings.names = {L"", L"Ann", L"Bo", L"Cy", L"", L"", L"", L""};
    SaveSettings(settings);
  }
  launcher_testing::ScopedSettingsFile settingsFile_;
};

TEST_F(LauncherProgramTest, SecondStartBringsTheFirstWindowBackAndExits) {
  Started first = Start(LauncherExe(), L"");
  ASSERT_TRUE(WaitFor([] { return LauncherWindow() != nullptr; }));
  HWND window = LauncherWindow();
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsIconic(window) != FALSE; }));
  // Other letter case is no box-preparation run: it is a second windowed start.
  const Started second = Start(LauncherExe(), L"--PREPARE-BOX");
  EXPECT_EQ(WaitExit(second), 0u);
  EXPECT_TRUE(LogLinesOf(second.id).empty());
  EXPECT_TRUE(WaitFor([&] { return !IsIconic(window); }));
  EXPECT_EQ(LauncherWindow(), window);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(first), 0u);
}

TEST_F(LauncherProgramTest, FirstPassFindsRunningGamesAndEscapeLeavesThemRunning) {
  const DWORD game = launcher_testing::StartGame(L"");
  Started launcher = Start(LauncherExe(), L"");
  ASSERT_TRUE(WaitFor([] { return LauncherWindow() != nullptr; }));
  EXPECT_TRUE(WaitFor([&] {
    HWND gameWindow = FindWindowW(L"VelmoraGameWindowsClass", nullptr);
    return gameWindow && WindowTitle(gameWindow) == L"Velmora Chronicles - Ann";
  }));
  PostMessageW(LauncherWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(WaitExit(launcher), 0u);
  UniqueHandle still(OpenProcess(SYNCHRONIZE, FALSE, game));
  ASSERT_NE(still.Get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(still.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  still.Reset();
  EndProcess(game);
}

// The computer's own Steam sign-in: files that a box-preparation run deletes in its box, and
// the value it empties there.
class ComputerSteamSignIn {
 public:
  ComputerSteamSignIn() {
    const std::wstring steam = launcher_testing::StandInWorld::Steam().steamFolder;
    paths_ = {steam + L"\\config\\loginusers.vdf", steam + L"\\config\\config.vdf", steam + L"\\ssfn4242"};
    for (const std::wstring& path : paths_) {
      if (!FileExists(path)) {
        EXPECT_TRUE(testing_support::WriteBytes(path, "the computer's own " + WideToUtf8(path)));
        made_.push_back(path);
      }
      bytes_.push_back(testing_support::ReadBytes(path));
    }
  }
  ~ComputerSteamSignIn() {
    for (const std::wstring& path : made_) DeleteFileW(path.c_str());
  }
  void ExpectUntouched() const {
    for (size_t i = 0; i < paths_.size(); ++i) {
      SCOPED_TRACE(WideToUtf8(paths_[i]));
      EXPECT_EQ(testing_support::ReadBytes(paths_[i]), bytes_[i]);
    }
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"AutoLoginUser"),
              launcher_testing::kUsualAccount);
  }
  const std::wstring& LoginUsers() const { return paths_[0]; }

 private:
  std::vector<std::wstring> paths_;
  std::vector<std::string> bytes_;
  std::vector<std::wstring> made_;
};

// How many lines of a log carry exactly this message, from any process.
size_t CountLogMessages(const std::wstring& log, const std::wstring& message) {
  const std::wstring text = ReadTextFile(log);
  const std::wstring line = L"] " + message + L"\r\n";
  size_t count = 0;
  for (size_t at = text.find(line); at != std::wstring::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// Regression: the preparation ran wherever it was started and deleted the computer's own
// Steam sign-ins. Outside a character's box it now changes nothing and fails.
TEST_F(LauncherProgramTest, PrepareBoxModeOutsideABoxChangesNothingAndFails) {
  const ComputerSteamSignIn signIn;
  const bool markerBefore = FileExists(BoxReadyMarkerPath());
  const Started run = Start(LauncherExe(), L"first --prepare-box last");  // between other words
  EXPECT_EQ(WaitExit(run), 1u);
  EXPECT_EQ(LogLinesOf(run.id), std::vector<std::wstring>{L"--prepare-box FAILED"});
  EXPECT_EQ(LauncherWindow(), nullptr);
  signIn.ExpectUntouched();
  EXPECT_EQ(FileExists(BoxReadyMarkerPath()), markerBefore);
}

TEST_F(LauncherProgramTest, PrepareBoxModeInACharactersBoxReadiesItsSteamThere) {
  const ComputerSteamSignIn signIn;
  const std::wstring box = L"VelmoraAccount2";
  const std::wstring portalLine =
      L"Portal.exe /box:" + box + L" /hide_window /wait \"" + LauncherExe() + L"\" --prepare-box -> 0";
  const size_t portalBefore = CountLogMessages(LogFilePath(), portalLine);
  ASSERT_FALSE(IsBoxReady(2));
  ASSERT_TRUE(RunInBox(box, L"/hide_window /wait", LauncherExe(), L"--prepare-box", true, 60000));
  EXPECT_EQ(CountLogMessages(LogFilePath(), portalLine), portalBefore + 1);
  // The run in the box writes its line into the box's own copy of the log.
  EXPECT_EQ(CountLogMessages(BoxPath(2, LogFilePath()), L"--prepare-box done"), 1u);
  EXPECT_TRUE(IsBoxReady(2));
  EXPECT_TRUE(standin::IsWhitedOut(BoxRootFolder(box), signIn.LoginUsers()));
  EXPECT_EQ(LauncherWindow(), nullptr);
  signIn.ExpectUntouched();
  DeleteBoxContents(box);
}

// Regression: any text holding "--prepare-box" selected the preparation, so a file handed to
// the launcher whose name held it ran the preparation instead of opening the window.
TEST_F(LauncherProgramTest, FileNameHoldingTheOptionOpensTheWindow) {
  const ComputerSteamSignIn signIn;
  Started launcher = Start(LauncherExe(), L"\"C:\\Users\\Public\\notes --prepare-box.txt\"");
  ASSERT_TRUE(WaitFor([] { return LauncherWindow() != nullptr; }));
  PostMessageW(LauncherWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(launcher), 0u);
  for (const std::wstring& line : LogLinesOf(launcher.id)) {
    EXPECT_EQ(line.find(L"--prepare-box"), std::wstring::npos) << WideToUtf8(line);
  }
  signIn.ExpectUntouched();
}

}  // namespace
