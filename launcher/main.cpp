// VelmoraDodududi.exe: the launcher window, single per computer, or with "--prepare-box" the
// run inside a character's box that readies that box's Steam and exits, or with "--report" a
// problem report made without a window, or with "--check-update" one look for a new version that
// prints what it found. "--play N" starts character N in the launcher window,
// the running one when there is one.

#include <windows.h>
#include <objbase.h>

#include "launcher/launch_options.h"
#include "launcher/launcher_page.h"
#include "launcher/play_request.h"
#include "launcher/problem_report.h"
#include "launcher/update/check_command.h"
#include "launcher/window_scan.h"
#include "shared/box_preparation.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "ui/app.h"

using namespace shared;

namespace launcher {
namespace {

constexpr wchar_t kLauncherMutex[] = L"VelmoraDodududi.Launcher";

int PrepareBox() {
  const bool ready = PrepareBoxSteam();
  WriteLog(ready ? L"--prepare-box done" : L"--prepare-box FAILED");
  return ready ? 0 : 1;
}

// A start whose "--play" named no character of the player's, handed to the running launcher.
constexpr int kExitPlayRefused = 2;

// A second start with "--play" asks the running launcher to start the character, or to say
// why it cannot; the exit code tells a request that was unusable.
int HandOverPlayRequest(const PlayRequest& play) {
  if (play.kind == PlayRequest::Kind::None) return 0;
  // No launcher has more characters than the most: such a request is unusable whatever it says.
  const bool unusable =
      play.kind == PlayRequest::Kind::Refused || !PlayCharacterProblem(play.character, kMaxCharacters).empty();
  if (play.kind == PlayRequest::Kind::Refused) WriteLog(RefusedPlayLogLine(play.problem));
  const std::wstring option = play.kind == PlayRequest::Kind::Character
                                  ? L"--play " + std::to_wstring(play.character)
                                  : std::wstring(L"--play");
  HWND running = FindOwnLauncherWindow();
  HandOverAnswer answer = HandOverAnswer::NotTaken;
  if (!running) {
    WriteLog(option + L": the running launcher's window was not found; nobody is started");
  } else {
    answer = HandPlayRequest(running, play);
    WriteLog(option + (answer == HandOverAnswer::Starting   ? L": handed to the running launcher"
                       : answer == HandOverAnswer::Refused  ? L": the running launcher refused it; nobody is started"
                                                             : L": the running launcher did not take it; nobody is started"));
  }
  return unusable || answer == HandOverAnswer::Refused ? kExitPlayRefused : 0;
}

int RunLauncherWindow(HINSTANCE instance, const PlayRequest& play) {
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, kLauncherMutex));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    HWND running = FindWindowW(ui::kPageClassName, kLauncherTitle);
    // A launcher kept in the notification area has its window hidden: it comes back as well.
    if (running && !IsWindowVisible(running)) ShowWindow(running, SW_SHOW);
    BringWindowToFront(running);
    return HandOverPlayRequest(play);
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ui::RegisterPageClass(instance);

  Launcher launcher;
  if (!launcher.Create(kLauncherTitle, 600, 700, nullptr, false, nullptr)) {
    mutex.Release();  // left to the system, which releases it with the process
    return 1;
  }
  ShowWindow(launcher.hwnd, SW_SHOW);
  SetFocus(launcher.hwnd);

  std::vector<std::wstring> keyFallbacks;
  Settings loaded = LoadSettings(&keyFallbacks);
  for (const std::wstring& line : keyFallbacks) WriteLog(line);
  launcher.settings = std::move(loaded);
  launcher.RegisterCharacterKeys();
  // The launcher may have moved since the shortcuts were made; and the jump list is new with
  // each start.
  launcher.RefreshPlayShortcuts();
  launcher.UpdateTrayIcon();
  // The first pass runs before the timer so that games already running show at once.
  launcher.MonitorPass(true);
  SetTimer(launcher.hwnd, 1, 1000, nullptr);
  if (!launcher.RefuseUnusablePlay(play) && play.kind == PlayRequest::Kind::Character) {
    launcher.PlayRequested(play.character);
  }
  const int exitCode = ui::RunMessageLoop();
  if (mutex) ReleaseMutex(mutex.Get());
  return exitCode;
}

}  // namespace
}  // namespace launcher

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace launcher;
  if (IsPrepareBoxRun(GetCommandLineW())) return PrepareBox();
  if (IsReportRun(GetCommandLineW())) return RunReportCommand();
  if (IsCheckUpdateRun(GetCommandLineW())) return RunCheckUpdateCommand();
  return RunLauncherWindow(instance, ParsePlayRequest(GetCommandLineW()));
}
