#include "tests/launcher/stand_in_world.h"

#include <gtest/gtest.h>

#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "standins/cloister/install.h"
#include "ui/app.h"
#include "ui/message_page.h"

using namespace shared;

namespace launcher_testing {

namespace {

// Heap-held so that TearDown decides when the folder is deleted: after every process is ended and
// Steam is forgotten.
testing_support::ScratchFolder* g_folder = nullptr;
standin::SteamInstall g_steam;

// Read by character number from 1 to kMaxCharacters, so entry 0 is never copied into a page.
constexpr const wchar_t* kNames[] = {L"", L"Ann", L"Bo", L"Cy", L"Dee", L"Eve", L"Fay", L""};

// The child gets a writable copy of the command line, as CreateProcessW requires. Its handles are
// closed on return, and this waits up to 5 s for it to be idle for input, without checking the
// result.
bool StartProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& box, DWORD* id) {
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The child inherits this process's environment, so the box reaches it through CLST_BOX. An
  // empty box removes the variable instead.
  SetEnvironmentVariableW(L"CLST_BOX", box.empty() ? nullptr : box.c_str());
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process);
  // The variable is cleared before the result is checked, so a failed start still leaves no box
  // behind for the next child.
  SetEnvironmentVariableW(L"CLST_BOX", nullptr);
  if (!started) return false;
  const UniqueHandle processHandle(process.hProcess), thread(process.hThread);
  WaitForInputIdle(processHandle.Get(), 5000);
  *id = process.dwProcessId;
  return true;
}

struct WindowSearch {
  DWORD processId;
  HWND found;
};

// Windows of other processes and hidden windows are passed over. Returning FALSE at the first
// visible window of the process ends the enumeration.
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// Several test files of one program may each register the world: it is set up by the first
// and taken down by the last, once. Taken down twice, the second time deleted the scratch
// folder again, and the program crashed on its way out.
namespace {
int g_worlds = 0;
}  // namespace

void StandInWorld::SetUp() {
  // Only the first registration sets anything up. An ASSERT that fails returns from SetUp and
  // leaves the later steps undone.
  if (g_worlds++ > 0) return;
  ASSERT_TRUE(standin::InstallStandinPlatform());
  ASSERT_TRUE(standin::StartStandinService());
  g_folder = new testing_support::ScratchFolder();
  g_steam = standin::InstallStandinSteam(g_folder->Path(), kUsualAccount);
  ASSERT_TRUE(FileExists(g_steam.steamExe));
  // Registers the page window class for this process, which TestLauncher's page and the message
  // pages need before any window is created.
  ui::RegisterPageClass(GetModuleHandleW(nullptr));
}

void StandInWorld::TearDown() {
  if (--g_worlds > 0) return;
  // Processes are ended before their Steam is forgotten and the platform and folder are removed.
  EndEverything();
  standin::ForgetStandinSteam();
  standin::UninstallStandinPlatform();
  delete g_folder;
  g_folder = nullptr;
}

const standin::SteamInstall& StandInWorld::Steam() { return g_steam; }

// Polls with the default 10 s limit for a visible window of the new process. The id is returned
// even when the start or the wait failed, because both are checked with EXPECT.
DWORD StartGame(const std::wstring& box, const std::wstring& arguments) {
  DWORD id = 0;
  EXPECT_TRUE(StartProcess(g_steam.gameExe, arguments, box, &id));
  EXPECT_TRUE(WaitFor([&] {
    WindowSearch search{id, nullptr};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }));
  return id;
}

DWORD LaunchGame(const std::wstring& box, const std::wstring& arguments) {
  DWORD id = 0;
  EXPECT_TRUE(StartProcess(g_steam.gameExe, arguments, box, &id));
  return id;
}

// Outside a box, Steam is started directly without CLST_BOX. Inside one, it goes through RunInBox
// with a 60000 ms limit.
void StartSteam(const std::wstring& box, const std::wstring& arguments) {
  if (box.empty()) {
    DWORD id = 0;
    EXPECT_TRUE(StartProcess(g_steam.steamExe, arguments, L"", &id));
    return;
  }
  EXPECT_TRUE(RunInBox(box, L"", g_steam.steamExe, arguments, false, 60000));
}

// A process that is already gone cannot be opened and is passed over. Otherwise this waits up to 5
// s so that a following process list no longer shows it.
void EndProcess(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) return;
  TerminateProcess(process.Get(), 0);
  WaitForSingleObject(process.Get(), 5000);
}

void EndEverything() {
  // The boxes are named for characters 2 up to kMaxCharacters, plus "OtherBox".
  for (int n = 2; n <= kMaxCharacters; ++n) TerminateBoxPrograms(BoxName(n));
  TerminateBoxPrograms(L"OtherBox");
  // Whatever runs outside the boxes was started by this program's world.
  for (const wchar_t* name : {L"VelmoraChronicles.exe", L"steam.exe", L"steamwebhelper.exe", L"gameoverlayui64.exe",
                              L"steamerrorreporter.exe"}) {
    for (DWORD id : ListProcessIds(name)) EndProcess(id);
  }
  for (int n = 2; n <= kMaxCharacters; ++n) DeleteBoxContents(BoxName(n));
}

// Pending messages are dispatched before each check, so windows and thread timers, such as
// MessageDuring's, make progress. The condition is always checked at least once, then again every
// 50 ms until the limit passes.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (true) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (condition()) return true;
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
}

// Titles longer than the 256-character buffer come back cut short.
std::wstring WindowTitle(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

// A boxed window is recognised by a class name starting with "Sandbox:<box>:" and by an exactly
// equal title. Only visible windows count, the first match wins, and the result is nullptr when
// there is none.
HWND FindBoxedWindow(const std::wstring& box, const std::wstring& title) {
  struct Search {
    std::wstring prefix;
    std::wstring title;
    HWND found;
  } search{L"Sandbox:" + box + L":", title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t className[200] = {};
        GetClassNameW(window, className, 200);
        if (!IsWindowVisible(window) || std::wstring(className).rfind(s->prefix, 0) != 0) return TRUE;
        if (WindowTitle(window) != s->title) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Each event line is read as its first space-separated field, the box or "Computer", and the text
// after the second space, which must start with `event`. For example, the event "started" also
// matches "started -silent -applaunch 604118".
std::vector<std::wstring> SteamEvents(const std::wstring& boxOrComputer, const std::wstring& event) {
  std::vector<std::wstring> found;
  for (const std::wstring& line : standin::ReadSteamEvents(g_steam)) {
    const size_t first = line.find(L' ');
    const size_t second = line.find(L' ', first + 1);
    if (line.substr(0, first) == boxOrComputer && line.substr(second + 1).rfind(event, 0) == 0) found.push_back(line);
  }
  return found;
}

void ClearSteamEvents() { DeleteFileW((g_steam.steamFolder + L"\\standin-events.txt").c_str()); }

void WriteScenario(const std::wstring& text) { ASSERT_TRUE(standin::WriteSteamScenario(g_steam, text)); }

// The file's bytes are saved here. The destructor writes them back, or deletes a file the test
// created.
ScopedSettingsFile::ScopedSettingsFile() {
  existed = FileExists(SettingsFilePath());
  if (existed) saved = testing_support::ReadBytes(SettingsFilePath());
}

ScopedSettingsFile::~ScopedSettingsFile() {
  if (existed) {
    testing_support::WriteBytes(SettingsFilePath(), saved);
  } else {
    DeleteFileW(SettingsFilePath().c_str());
  }
}

TestLauncher::TestLauncher(int characterCount) {
  page.settings.characterCount = characterCount;
  for (int n = 1; n <= kMaxCharacters; ++n) page.settings.names[n] = kNames[n];
  EXPECT_TRUE(page.Create(kLauncherTitle, 600, 700, nullptr, false, nullptr));
}

TestLauncher::~TestLauncher() {
  if (page.hwnd) DestroyWindow(page.hwnd);
}

// The state is static because the timer procedure is a lambda with no captures. It is reset first,
// so a body that shows no message returns an empty result. Every 200 ms the timer looks for the
// message page by its title and takes the page object from GWLP_USERDATA. dynamic_cast skips
// windows that are not a MessagePage. The timer then records what was shown and either presses
// `chosen` or closes the page.
ShownMessage MessageDuring(const std::function<void()>& body, int choice) {
  static ShownMessage shown;
  static int chosen;
  shown = {};
  chosen = choice;
  // The message's nested loop dispatches this thread timer: read the message, then answer it.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND window = FindWindowW(ui::kPageClassName, L"Velmora Dodududi");
    if (!window) return;
    auto* message = dynamic_cast<ui::MessagePage*>(reinterpret_cast<ui::Page*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
    if (!message) return;
    shown = {message->heading, message->body, message->labels, message->warning};
    if (chosen >= 0) {
      message->OnButton(chosen);
    } else {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  });
  body();
  KillTimer(nullptr, timer);
  return shown;
}

std::wstring HeadingOfMessageDuring(const std::function<void()>& body) { return MessageDuring(body, -1).heading; }

std::vector<std::pair<const wchar_t*, std::function<void(HWND)>>> g_pageSteps;

// The step is moved out and erased before it runs. If the step opens another modal page, that
// page's loop dispatches this timer again and finds the next step first. One step runs per tick,
// and only once its titled window exists.
void CALLBACK RunPageSteps(HWND, UINT, UINT_PTR, DWORD) {
  if (g_pageSteps.empty()) return;
  HWND window = FindWindowW(ui::kPageClassName, g_pageSteps.front().first);
  if (!window) return;
  auto step = std::move(g_pageSteps.front().second);
  g_pageSteps.erase(g_pageSteps.begin());
  step(window);
}

// Pages keep their object in GWLP_USERDATA. The window is not checked to be a page.
ui::Page& PageOf(HWND window) { return *reinterpret_cast<ui::Page*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Relayout is called so the page shows the new names.
void UseGuideNames(Launcher& page) {
  for (int n = 1; n <= kMaxCharacters; ++n) page.settings.names[n] = kGuideNames[n];
  page.Relayout();
}

}  // namespace launcher_testing
