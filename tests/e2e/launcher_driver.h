#pragma once
// Using the real VelmoraDodududi.exe from outside, as a person would: its window found by
// class and title, clicks posted at the places its buttons are drawn, keys and typing, and
// message pages recognised and answered. Where the buttons are comes from the same layout code
// run in this process on a hidden window with the same settings and width.

#include <windows.h>

#include <string>
#include <vector>

#include "shared/handles.h"
#include "shared/settings.h"
#include "tests/ui/window_fixture.h"

namespace e2e {

// build\bin\VelmoraDodududi.exe of the build under test.
std::wstring LauncherExePath();
// The test-only build with thirty times shorter start deadlines and restart pauses.
std::wstring ShortDeadlinesLauncherPath();

// One started launcher; ended by its process id when the test is done with it.
struct LauncherRun {
  LauncherRun() = default;
  ~LauncherRun();
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  // Starts the launcher and, unless told not to (a second start has no window of its own),
  // waits for its window.
  bool Start(bool waitForWindow = true);
  // Waits at most `timeoutMs` for the process to end; its exit code, or -1.
  long WaitForExit(DWORD timeoutMs);
  void End();

  std::wstring exe = LauncherExePath();
  std::wstring arguments;  // after the program's own path, e.g. "--play 2"
  shared::UniqueHandle process;
  DWORD processId = 0;
  HWND window = nullptr;
};

// Box `box` as an earlier start leaves it: readied, its Steam remembering `account`, so that
// its start asks nothing.
bool ReadyBox(const std::wstring& box, const std::wstring& account);

// The visible top-level window of process `processId` with the page class and `title`.
HWND FindPageWindow(DWORD processId, const std::wstring& title);

// Where the launcher page draws its buttons for these settings; by button id.
RECT LauncherButtonRect(const shared::Settings& settings, int id);
// Where the names page draws its buttons for these settings and confirmed sign-outs.
RECT NamesPageButtonRect(const shared::Settings& settings, const std::vector<int>& signedOut, int id);
// Where the options page draws its buttons for these settings; by button id.
RECT OptionsPageButtonRect(const shared::Settings& settings, int id);
// The names page's visible name fields, top to bottom (or any page's visible child fields).
std::vector<HWND> VisibleNameFields(HWND page);
// Left click (move, press, release) at the centre of a rectangle of the window's client area.
void ClickAt(HWND window, const RECT& rect);
void PressKey(HWND window, WORD key);
// Presses the keys one after another and lets them go in the opposite order, as the keyboard
// would: through the system's input, to whichever window has the keyboard, hot keys included.
bool PressKeysTogether(const std::vector<WORD>& keys);
// Types the text into a field as key presses would: select all, delete, then characters.
void TypeInto(HWND field, const std::wstring& text);

// A message page of the launcher process that has come up.
struct SeenMessage {
  HWND window = nullptr;
  std::vector<RECT> buttons;  // where its buttons are drawn, in order
  bool matches = false;       // its size is that of the expected heading, body and buttons
};
// Waits for a message page of the process and checks it against the expected message: its
// title, and its height, which follows from the heading and body as the toolkit lays them out.
SeenMessage WaitForMessage(DWORD processId, const std::wstring& heading, const std::wstring& body,
                           const std::vector<std::wstring>& labels, DWORD timeoutMs = 30000);
// Whether any message page of the process is up.
bool AnyMessageUp(DWORD processId);

// The client area as it is on the screen, from the screen itself (the window's own DC belongs
// to another process); the window is raised first so nothing covers it.
ui_testing::Pixels CaptureWindow(HWND window);
// Saves a capture as <build>/screenshots/e2e-<name>.png.
void SaveScreenshot(HWND window, const std::wstring& name);
// The fill colour of a drawn button, sampled just inside its left edge at mid height.
COLORREF ButtonFill(HWND window, const RECT& rect);

// The lines the shared log gained since `offset` (a character offset taken with LogSize), without
// their date, time and process prefix.
size_t LogSize();
std::vector<std::wstring> LogLinesSince(size_t offset);
size_t CountLines(const std::vector<std::wstring>& lines, const std::wstring& text);

}  // namespace e2e
