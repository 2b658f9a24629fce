// VelmoraDodududi.exe as the user starts it: one window per computer, the box-preparation
// mode, and a window that ends without ending the games.

#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/launcher_page.h"
#include "shared/box_preparation.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/launcher/stand_in_world.h"
#include "ui/page.h"

namespace {

using launcher_testing::EndProcess;
using launcher_testing::WaitFor;
using launcher_testing::WindowTitle;

std::wstring LauncherExe() {
  return JoinPath(ParentFolder(standin::StandinProgramsFolder()), L"VelmoraDodududi.exe");
}

struct Started {
  HANDLE process = nullptr;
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
  CloseHandle(info.hThread);
  return {info.hProcess, info.dwProcessId};
}

DWORD WaitExit(const Started& started, DWORD timeoutMs = 20000) {
  if (WaitForSingleObject(started.process, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(started.process, &code);
  CloseHandle(started.process);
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
  HANDLE still = OpenProcess(SYNCHRONIZE, FALSE, game);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(WaitForSingleObject(still, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(still);
  EndProcess(game);
}

TEST_F(LauncherProgramTest, PrepareBoxModeWritesOneLineAndShowsNoWindow) {
  // No Steam on this computer: the preparation only writes the marker (or fails) and says so.
  standin::ForgetStandinSteam();
  const Started run = Start(LauncherExe(), L"first --prepare-box last");
  const DWORD code = WaitExit(run);
  EXPECT_TRUE(code == 0 || code == 1) << code;
  const std::vector<std::wstring> lines = LogLinesOf(run.id);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], code == 0 ? L"--prepare-box done" : L"--prepare-box FAILED");
  EXPECT_EQ(LauncherWindow(), nullptr);
  DeleteFileW(BoxReadyMarkerPath().c_str());
}

}  // namespace
