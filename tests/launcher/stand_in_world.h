#pragma once
// The world the launcher's tests run in: the stand-in platform installed and running, the
// stand-in Steam and game installed, games and Steams started in boxes, and a launcher page
// with a real (hidden) window. Everything started here is ended by its process id.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher_page.h"
#include "standins/steam/install.h"
#include "tests/support/scratch.h"

namespace launcher_testing {

using namespace launcher;  // the launcher's code the tests drive

inline constexpr wchar_t kUsualAccount[] = L"usual.account";

// Installs the platform and Steam once per test program; removes them at the end.
class StandInWorld : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
  static const standin::SteamInstall& Steam();
};

// Starts the stand-in game in `box` (empty: outside every box) and waits for its window.
DWORD StartGame(const std::wstring& box, const std::wstring& arguments = L"");
// Starts the stand-in game in `box` and returns at once, before it has any window.
DWORD LaunchGame(const std::wstring& box, const std::wstring& arguments);
// Starts the stand-in Steam in `box` through the platform, or directly outside the boxes.
void StartSteam(const std::wstring& box, const std::wstring& arguments = L"-silent -applaunch 604118");
// Ends every game and Steam process this test program's world runs, and empties the boxes.
void EndEverything();
void EndProcess(DWORD processId);

// Polls (pumping this thread's messages) until `condition` holds or `timeoutMs` passes.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 10000);
HWND FindBoxedWindow(const std::wstring& box, const std::wstring& title);
std::wstring WindowTitle(HWND window);
std::vector<std::wstring> SteamEvents(const std::wstring& boxOrComputer, const std::wstring& event);
void ClearSteamEvents();
void WriteScenario(const std::wstring& text);

// Keeps the user's settings file as it was before the test.
struct ScopedSettingsFile {
  ScopedSettingsFile();
  ~ScopedSettingsFile();
  std::string saved;
  bool existed = false;
};

// The names the guide's pictures give the characters, one set throughout the guide.
inline constexpr const wchar_t* kGuideNames[] = {L"", L"Aria", L"Brannoc", L"Cyra", L"Dorin", L"Elowen", L"Fenn", L""};
void UseGuideNames(Launcher& page);

// A launcher page with its window created (hidden), the names "Ann", "Bo", "Cy", ...
struct TestLauncher {
  explicit TestLauncher(int characterCount = 2);
  ~TestLauncher();
  Launcher page;
};

// What the first message page that came up while `body` ran showed, answered with button
// `choice` (-1: closed without a choice). Empty when none came up.
struct ShownMessage {
  std::wstring heading;
  std::wstring body;
  std::vector<std::wstring> labels;
  bool warning = false;
};
ShownMessage MessageDuring(const std::function<void()>& body, int choice);
std::wstring HeadingOfMessageDuring(const std::function<void()>& body);

// Steps scripted for modal pages: RunPageSteps, set as a timer that the modal loops dispatch,
// runs the first step on the page window with its title once that page is up.
extern std::vector<std::pair<const wchar_t*, std::function<void(HWND)>>> g_pageSteps;
void CALLBACK RunPageSteps(HWND, UINT, UINT_PTR, DWORD);
// The page behind a page window.
ui::Page& PageOf(HWND window);

}  // namespace launcher_testing
