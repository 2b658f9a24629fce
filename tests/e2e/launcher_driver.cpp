/*
 * Drives a separately started launcher process from outside, as a person would. LauncherRun starts
 * it with CreateProcessW and polls for its page window, which is found by enumerating top-level
 * windows for one owned by that process with the page class and the wanted title. Button places
 * come from building the same page type in this process as a mirror window with the caller's
 * settings and width, reading its button rectangles and destroying it; clicks and keys are then
 * posted to the real window at those places. Message pages are recognised by comparing a mirror's
 * client height with the real one. Captures copy the screen under the client area, and the log
 * helpers return the lines written after an offset taken earlier with LogSize.
 */
#include "tests/e2e/launcher_driver.h"

#include <algorithm>
#include <cwchar>

#include "launcher/launcher_page.h"
#include "launcher/settings_page.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/support/scratch.h"
#include "ui/gdi.h"
#include "ui/message_page.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace e2e {

namespace {

// Title that the launcher's message pages carry; WaitForMessage and AnyMessageUp search for it.
constexpr wchar_t kMessageTitle[] = L"Velmora Dodududi";
// Title given to the mirror windows built here only to read their layout.
constexpr wchar_t kMirrorTitle[] = L"e2e layout mirror";
// Two minutes; this is the cap on Start's wait, which ends as soon as the window is found.
constexpr DWORD kLauncherWindowWaitMs = 120000;

// Passed to EnumWindows through its LPARAM; found stays null when no window matches.
struct WindowSearch {
  DWORD processId;
  std::wstring title;
  HWND found;
};

// Skips windows of other processes, hidden windows, other classes and other titles; the first
// match stops the enumeration by returning FALSE.
BOOL CALLBACK MatchPageWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (std::wstring(className) != ui::kPageClassName) return TRUE;
  if (launcher_testing::WindowTitle(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

// Packs the rectangle's centre into a mouse-message LPARAM; for example {10, 20, 110, 60} gives x
// 60 and y 40.
LPARAM ClientPoint(const RECT& rect) {
  const int x = (rect.left + rect.right) / 2;
  const int y = (rect.top + rect.bottom) / 2;
  return MAKELPARAM(x, y);
}

// A client rectangle starts at 0, so its bottom is the height.
int ClientHeight(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client.bottom;
}

}  // namespace

// Maps host paths into the box's folder relative to the user profile, then writes the ready marker
// and a loginusers.vdf listing `account` as user "1". The && chain stops at the first failed step,
// leaves later files unwritten and returns false.
bool ReadyBox(const std::wstring& box, const std::wstring& account) {
  const auto inBox = [&box](const std::wstring& hostPath) {
    return MapIntoBox(BoxRootFolder(box), hostPath, KnownFolder(FOLDERID_Profile));
  };
  const std::wstring marker = inBox(BoxReadyMarkerPath());
  const std::wstring logins = inBox(SteamFolder() + L"\\config\\loginusers.vdf");
  return CreateFolders(ParentFolder(marker)) && WriteWholeFile(marker, "ready\r\n") &&
         CreateFolders(ParentFolder(logins)) &&
         WriteWholeFile(logins, "\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"" + WideToUtf8(account) +
                                    "\"\n\t}\n}\n");
}

std::wstring LauncherExePath() { return ParentFolder(standin::StandinProgramsFolder()) + L"\\VelmoraDodududi.exe"; }

std::wstring ShortDeadlinesLauncherPath() {
  return testing_support::TestProgramFolder() + L"\\VelmoraDodududi-ShortDeadlines.exe";
}

// Ending the process here means a test that fails partway does not leave its launcher running.
LauncherRun::~LauncherRun() { End(); }

bool LauncherRun::Start(bool waitForWindow) {
  // The exe path is quoted so that a path with spaces stays one argument.
  std::wstring commandLine = Quote(exe);
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // commandLine is a non-const buffer because CreateProcessW may write into its command-line
  // argument.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  // The thread handle is held only so it is closed on return; the process handle is kept.
  const UniqueHandle thread(info.hThread);
  process.Reset(info.hProcess);
  processId = info.dwProcessId;
  // Without the wait, window stays null.
  if (!waitForWindow) return true;
  // On a busy machine a launcher's window has taken more than half a minute to appear (seen in
  // whole-suite runs started right after a build); the wait ends as soon as the window is there.
  launcher_testing::WaitFor([&] {
    window = FindPageWindow(processId, kLauncherTitle);
    return window != nullptr;
  }, kLauncherWindowWaitMs);
  // False can mean the process runs but showed no window in time; it is still held and is ended by
  // End or the destructor.
  return window != nullptr;
}

long LauncherRun::WaitForExit(DWORD timeoutMs) {
  // Gives -1 when there is no process or it has not ended within the timeout.
  if (!process || WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<long>(code);
}

void LauncherRun::End() {
  if (!process) return;
  // Waits up to 10 s after terminating, then resets the handle, so a second End returns early.
  TerminateProcess(process.Get(), 0);
  WaitForSingleObject(process.Get(), 10000);
  process.Reset();
  window = nullptr;
}

HWND FindPageWindow(DWORD processId, const std::wstring& title) {
  WindowSearch search{processId, title, nullptr};
  EnumWindows(MatchPageWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads the rectangle from a mirror 600 wide; returns an empty RECT when creation fails or no
// button has the id, and the last match wins if ids repeat.
RECT LauncherButtonRect(const Settings& settings, int id) {
  Launcher mirror;
  mirror.settings = settings;
  if (!mirror.Create(kMirrorTitle, 600, 700, nullptr, false, nullptr)) return {};
  RECT found = {};
  for (const ui::Button& button : mirror.buttons) {
    if (button.id == id) found = button.rect;
  }
  DestroyWindow(mirror.hwnd);
  return found;
}

// Same as LauncherButtonRect, but the layout also depends on the signed-out list.
RECT NamesPageButtonRect(const Settings& settings, const std::vector<int>& signedOut, int id) {
  SettingsPage mirror;
  mirror.settings = settings;
  mirror.signedOut = signedOut;
  if (!mirror.Create(kMirrorTitle, 600, 640, nullptr, false, nullptr)) return {};
  RECT found = {};
  for (const ui::Button& button : mirror.buttons) {
    if (button.id == id) found = button.rect;
  }
  DestroyWindow(mirror.hwnd);
  return found;
}

// Uses the options page's own width so the layout matches the real page.
RECT OptionsPageButtonRect(const Settings& settings, int id) {
  OptionsPage mirror;
  mirror.settings = settings;
  if (!mirror.Create(kMirrorTitle, kOptionsPageWidth, 700, nullptr, false, nullptr)) return {};
  RECT found = {};
  for (const ui::Button& button : mirror.buttons) {
    if (button.id == id) found = button.rect;
  }
  DestroyWindow(mirror.hwnd);
  return found;
}

// Children are collected in z-order and then sorted by their top edge on screen; std::sort leaves
// the order of equal tops unspecified.
std::vector<HWND> VisibleNameFields(HWND page) {
  std::vector<HWND> fields;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) fields.push_back(child);
  }
  std::sort(fields.begin(), fields.end(), [](HWND a, HWND b) {
    RECT ra = {}, rb = {};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.top < rb.top;
  });
  return fields;
}

// The messages are posted, so this returns before the launcher handles them; the move comes first
// so hover state matches the press.
void ClickAt(HWND window, const RECT& rect) {
  const LPARAM point = ClientPoint(rect);
  PostMessageW(window, WM_MOUSEMOVE, 0, point);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageW(window, WM_LBUTTONUP, 0, point);
}

void PressKey(HWND window, WORD key) {
  // lParam 1 is a repeat count of 1; 0xC0000001 also sets the previous-state and transition bits a
  // key-up carries.
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// For {VK_CONTROL, 'P'} this queues Ctrl down, P down, P up, Ctrl up; it returns true only if
// SendInput injected every event.
bool PressKeysTogether(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    inputs.push_back(input);
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *it;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(*it, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

void TypeInto(HWND field, const std::wstring& text) {
  // Selecting all and then backspace clears the old text; SendMessageW is synchronous, so the
  // characters arrive in order.
  SendMessageW(field, EM_SETSEL, 0, -1);
  SendMessageW(field, WM_CHAR, VK_BACK, 1);
  for (wchar_t c : text) SendMessageW(field, WM_CHAR, c, 1);
}

SeenMessage WaitForMessage(DWORD processId, const std::wstring& heading, const std::wstring& body,
                           const std::vector<std::wstring>& labels, DWORD timeoutMs) {
  SeenMessage seen;
  launcher_testing::WaitFor([&] {
    seen.window = FindPageWindow(processId, kMessageTitle);
    return seen.window != nullptr;
  }, timeoutMs);
  // When no page came up in time, matches stays false and buttons stays empty.
  if (!seen.window) return seen;
  ui::MessagePage mirror;
  mirror.heading = heading;
  mirror.body = body;
  mirror.labels = labels;
  if (!mirror.Create(kMirrorTitle, 620, 300, nullptr, false, nullptr)) return seen;
  for (const ui::Button& button : mirror.buttons) seen.buttons.push_back(button.rect);
  // A match needs the same client height and one drawn button per label.
  seen.matches = ClientHeight(mirror.hwnd) == ClientHeight(seen.window) && seen.buttons.size() == labels.size();
  DestroyWindow(mirror.hwnd);
  return seen;
}

bool AnyMessageUp(DWORD processId) { return FindPageWindow(processId, kMessageTitle) != nullptr; }

ui_testing::Pixels CaptureWindow(HWND window) {
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A condition that is always false makes WaitFor a plain 300 ms pause.
  launcher_testing::WaitFor([] { return false; }, 300);  // lets the window repaint where it was covered
  ui_testing::Pixels pixels;
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  pixels.width = client.right;
  pixels.height = client.bottom;
  // A window with an empty client area gives empty Pixels, which callers check through width 0.
  if (pixels.width <= 0 || pixels.height <= 0) return {};
  BITMAPINFO info = {};
  // A negative height gives a top-down DIB, so row 0 is the top of the client area.
  info.bmiHeader = {sizeof info.bmiHeader, pixels.width, -pixels.height, 1, 32, BI_RGB};
  void* bits = nullptr;
  ui::WindowDc screen(nullptr);
  ui::UniqueBitmap bitmap(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ui::UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
  if (!bitmap || !memory) return {};
  {
    ui::SelectedObject selected(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, pixels.width, pixels.height, screen.Get(), origin.x, origin.y, SRCCOPY);
    // Flushing ensures the blit has reached the DIB bits before they are read below.
    GdiFlush();
  }
  const auto* first = static_cast<const std::uint32_t*>(bits);
  // width times height is computed in size_t so a large area does not overflow int.
  pixels.bgra.assign(first, first + static_cast<size_t>(pixels.width) * pixels.height);
  return pixels;
}

void SaveScreenshot(HWND window, const std::wstring& name) {
  ui_testing::WritePng(ui_testing::ScreenshotFolder() + L"\\e2e-" + name + L".png", CaptureWindow(window));
}

COLORREF ButtonFill(HWND window, const RECT& rect) {
  const ui_testing::Pixels pixels = CaptureWindow(window);
  // Width 0 means the capture failed.
  if (pixels.width == 0) return CLR_INVALID;
  return pixels.At(rect.left + 6, (rect.top + rect.bottom) / 2);
}

// The length counts wide characters of the decoded log, in the same units LogLinesSince uses as
// its offset.
size_t LogSize() { return ReadTextFile(LogFilePath()).size(); }

std::vector<std::wstring> LogLinesSince(size_t offset) {
  const std::wstring text = ReadTextFile(LogFilePath());
  std::vector<std::wstring> lines;
  // The clamp makes a log shorter than the offset yield no lines.
  size_t start = std::min(offset, text.size());
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    // "2026-03-04 09:05:07 [77] message"
    const size_t close = line.find(L"] ");
    // Everything up to and including the first "] " is dropped; a line without it is kept whole.
    lines.push_back(close == std::wstring::npos ? line : line.substr(close + 2));
    // Skips the CRLF; after a last line without one, start passes the end and the loop stops.
    start = end + 2;
  }
  return lines;
}

size_t CountLines(const std::vector<std::wstring>& lines, const std::wstring& text) {
  // Counts only whole lines equal to text, not lines that contain it.
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

}  // namespace e2e
