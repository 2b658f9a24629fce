#include "standins/steam/steam_windows.h"

#include "shared/paths.h"
#include "standins/common/box_tag.h"
#include "standins/steam/steam_files.h"

using namespace shared;

namespace {

// These are timer ids on g_controller. Pop-up i uses kPopUpTimerBase + i, so three pop-ups take
// ids 100, 101 and 102.
constexpr UINT_PTR kSignedInTimer = 1;
constexpr UINT_PTR kGameTimer = 2;
constexpr UINT_PTR kServiceErrorAgainTimer = 3;
constexpr UINT_PTR kStallLineTimer = 4;
constexpr UINT_PTR kPopUpTimerBase = 100;
constexpr wchar_t kServiceError[] = L"Steam Service Error";
constexpr wchar_t kSignIn[] = L"Sign in to Steam";
// How near the Cancel target a click must land, in pixels.
constexpr int kCancelSlack = 10;

// Set by StartSteamWindows and read by every handler, so the SteamRun passed in must stay alive
// while messages are dispatched.
SteamRun* g_run = nullptr;
HINSTANCE g_instance = nullptr;
HWND g_controller = nullptr;
// The open sign-in window, or null once the account has signed in or the window was closed.
HWND g_signIn = nullptr;
std::wstring g_windowClass;
std::wstring g_signInClass;

std::wstring TitleOf(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

HWND ShowSteamWindow(const std::wstring& windowClass, const std::wstring& title, int width, int height) {
  HWND window = CreateWindowExW(0, windowClass.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 200, 150, width, height,
                                nullptr, nullptr, g_instance, nullptr);
  // SW_SHOWNOACTIVATE shows the window without taking activation from the window that is currently
  // active.
  if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

void StartGame() {
  // Empty when the library list or the manifest is missing, in which case only an event is logged.
  const std::wstring game = GameExePath(g_run->folder);
  if (game.empty()) {
    LogEvent(g_run->folder, L"game not installed");
    return;
  }
  std::wstring commandLine = L"\"" + game + L"\"";
  if (!g_run->scenario.gameArgs.empty()) commandLine += L" " + g_run->scenario.gameArgs;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The game inherits CLST_BOX and so runs in this Steam's box.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, ParentFolder(game).c_str(),
                      &startup, &process)) {
    LogEvent(g_run->folder, L"game did not start");
    return;
  }
  LogEvent(g_run->folder, L"game started " + std::to_wstring(process.dwProcessId));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void LaunchGame() {
  const Scenario& s = g_run->scenario;
  if (s.stall) {
    // The licence question never gets its answer: the service logs a little, pauses, then
    // falls silent.
    const unsigned back = s.stallBackdateS;
    // The three lines step back one second each, from back+2 to back, so they read in time order;
    // with StallBackdateS 0 they are 2, 1 and 0 seconds old.
    LogService(g_run->folder, L"Steam service: waiting", back + 2);
    LogGameAction(g_run->folder, L"waiting for user response to ShowEula", back + 1);
    LogService(g_run->folder, L"Steam service: request", back);
    // The time-out line belongs five seconds after the request. With back 7 that moment is 2 s in
    // the past, so the line is written now with that stamp. With back 2 a timer writes it 3000 ms
    // from now.
    if (back >= 5) {
      LogService(g_run->folder, L"Steam service: request timed out", back - 5);
    } else {
      SetTimer(g_controller, kStallLineTimer, (5 - back) * 1000, nullptr);
    }
    LogEvent(g_run->folder, L"stalled at the licence agreement");
    return;
  }
  LogGameAction(g_run->folder, L"changed task to RunningInstallScript", 0);
  LogService(g_run->folder, L"Steam service: install script done", 0);
  LogGameAction(g_run->folder, L"changed task to Completed", 0);
  // A zero delay is raised to 1 ms, so the game always starts from the message loop after this
  // call returns.
  if (s.game) SetTimer(g_controller, kGameTimer, s.gameDelayMs ? s.gameDelayMs : 1, nullptr);
}

void SignedIn() {
  const Scenario& s = g_run->scenario;
  LogEvent(g_run->folder, L"signed in");
  if (s.mainWindow) ShowSteamWindow(g_windowClass, L"Steam", 500, 400);
  // Pop-up delays are counted from the moment SignedIn runs.
  for (size_t i = 0; i < s.popUps.size(); ++i) {
    SetTimer(g_controller, kPopUpTimerBase + i, s.popUps[i].delayMs ? s.popUps[i].delayMs : 1, nullptr);
  }
  // The install logs and the game start happen only when -applaunch 604118 was on the command
  // line.
  if (g_run->launchGame) LaunchGame();
}

bool HitsCancel(HWND window, LPARAM point) {
  RECT client{};
  GetClientRect(window, &client);
  // The coordinates are signed 16-bit client values, so the casts keep negative positions
  // negative.
  const int x = static_cast<short>(LOWORD(point));
  const int y = static_cast<short>(HIWORD(point));
  // The target scales with the client size. For a 400 by 170 client it lies at x 233
  // (400*584/1000) and y 131 (170*776/1000), and the click must land within 10 pixels on both
  // axes.
  return abs(x - client.right * 584 / 1000) <= kCancelSlack && abs(y - client.bottom * 776 / 1000) <= kCancelSlack;
}

LRESULT CALLBACK ControllerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcW(window, message, wParam, lParam);
  // Killing the timer before handling makes every timer fire once. Pop-up ids beyond the list fall
  // through and are ignored.
  KillTimer(window, wParam);
  if (wParam == kSignedInTimer) {
    // The sign-in window is destroyed before the account is remembered and the signed-in steps
    // run.
    if (g_signIn) DestroyWindow(g_signIn);
    g_signIn = nullptr;
    RememberAccount(g_run->folder, g_run->scenario.account);
    SignedIn();
  } else if (wParam == kGameTimer) {
    StartGame();
  } else if (wParam == kStallLineTimer) {
    LogService(g_run->folder, L"Steam service: request timed out", 0);
  } else if (wParam == kServiceErrorAgainTimer) {
    ShowSteamWindow(g_windowClass, kServiceError, 420, 200);
  } else if (wParam >= kPopUpTimerBase && wParam < kPopUpTimerBase + g_run->scenario.popUps.size()) {
    ShowSteamWindow(g_windowClass, g_run->scenario.popUps[wParam - kPopUpTimerBase].title, 360, 260);
  }
  return 0;
}

LRESULT CALLBACK SteamWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONUP:
      // Only Cancel on the service error reacts; every other left click is swallowed.
      if (TitleOf(window) == kServiceError && HitsCancel(window, lParam)) {
        // The window is gone before the event is written: a watcher that reads the event and
        // then looks for the next error window must not find this one still dying.
        DestroyWindow(window);
        LogEvent(g_run->folder, L"cancelled Steam Service Error");
        // serviceErrorsLeft starts at ServiceErrorRepeats. With 2, Cancel brings the window back
        // after 50 ms twice, and the third Cancel is final.
        if (g_run->serviceErrorsLeft > 0) {
          --g_run->serviceErrorsLeft;
          SetTimer(g_controller, kServiceErrorAgainTimer, 50, nullptr);
        }
      }
      return 0;
    case WM_CLOSE: {
      const std::wstring title = TitleOf(window);
      // Closing the sign-in window kills its timer, so this run no longer signs the account in by
      // itself.
      if (window == g_signIn) {
        g_signIn = nullptr;
        KillTimer(g_controller, kSignedInTimer);
      }
      DestroyWindow(window);  // gone before the event is written, as above
      LogEvent(g_run->folder, L"closed " + title);
      return 0;
    }
    case WM_SIZE:
      // Only minimising is logged, and the window stays.
      if (wParam == SIZE_MINIMIZED) LogEvent(g_run->folder, L"minimized " + TitleOf(window));
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool Register(const std::wstring& name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = g_instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // COLOR_BTNFACE + 1 is the Win32 convention for giving a system colour as the class background.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name.c_str();
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

bool StartSteamWindows(HINSTANCE instance, SteamRun* run) {
  g_run = run;
  g_instance = instance;
  // The repeat count is copied into the run so that each Cancel can count it down while the
  // scenario stays as it was read.
  run->serviceErrorsLeft = run->scenario.serviceErrorRepeats;
  // Both visible classes go through BoxWindowClass, while the controller class is registered under
  // its plain name.
  g_windowClass = standin::BoxWindowClass(L"StandinSteamWindow");
  g_signInClass = standin::BoxWindowClass(L"SDL_app");
  if (!Register(g_windowClass, SteamWindowProc) || !Register(g_signInClass, SteamWindowProc) ||
      !Register(L"StandinSteamController", ControllerProc)) {
    return false;
  }
  // HWND_MESSAGE makes a message-only window, which is never shown and here only receives the
  // timers.
  g_controller = CreateWindowExW(0, L"StandinSteamController", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                 nullptr);
  if (!g_controller) return false;
  // A remembered account skips the sign-in window and its timer entirely.
  if (!RememberedAccount(run->folder).empty()) {
    SignedIn();
    return true;
  }
  LogEvent(run->folder, L"sign-in shown");
  g_signIn = ShowSteamWindow(g_signInClass, kSignIn, 400, 300);
  // SignInMs 0 sets no timer, so the sign-in window stays until it is closed.
  if (run->scenario.signInMs > 0) SetTimer(g_controller, kSignedInTimer, run->scenario.signInMs, nullptr);
  return true;
}
