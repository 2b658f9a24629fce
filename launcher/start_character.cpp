// Starting a character: the checks that Steam, the game and the platform are there, the box's
// first readying and the one-time sign-in explanation, then Steam asked to launch the game.
// The start does not wait for the game: the monitor watches it from then on.

#include <windows.h>
#include <shellapi.h>

#include "launcher/launcher_page.h"
#include "launcher/pumped_wait.h"
#include "launcher/stall_check.h"
#include "launcher/start_texts.h"
#include "launcher/window_scan.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/process.h"
#include "shared/steam.h"
#include "shared/steam_website.h"
#include "shared/text.h"
#include "ui/message_page.h"

using namespace shared;

namespace launcher {

namespace {

constexpr DWORD kPrepareBoxTimeoutMs = 60000;
constexpr DWORD kRunInBoxTimeoutMs = 60000;

int Show(HWND owner, const StartMessage& message) {
  return ui::ShowMessage(owner, message.heading, message.body, message.buttons, message.warning);
}

bool IsSteamRunningInBox(const std::wstring& box) {
  for (DWORD id : ListProcessIds(L"steam.exe")) {
    if (ToLower(ProcessBoxName(id)) == ToLower(box)) return true;
  }
  return false;
}

// Marks a start as under way for its length, and takes back a progress line that is still
// shown when the start ends without reaching Steam, so the status reads as it did before.
struct StartUnderWay {
  StartUnderWay(Launcher& launcher, int n) : launcher(launcher), previousStatus(launcher.statusText) {
    launcher.characterStarting = n;
  }
  ~StartUnderWay() {
    launcher.characterStarting = 0;
    if (!progress.empty() && launcher.statusText == progress) {
      launcher.statusText = previousStatus;
      launcher.Relayout();
    }
  }
  StartUnderWay(const StartUnderWay&) = delete;
  StartUnderWay& operator=(const StartUnderWay&) = delete;

  void ShowProgress(const std::wstring& text) {
    progress = text;
    launcher.statusText = text;
    launcher.Relayout();
  }

  Launcher& launcher;
  std::wstring previousStatus;
  std::wstring progress;
};

}  // namespace

bool Launcher::StartCharacter(int n) {
  if (n < 1 || n > kMaxCharacters) return false;
  // A start is never nested in another one: its waits let the window's messages through.
  if (characterStarting != 0) return false;
  StartUnderWay underWay(*this, n);
  CharacterState& s = characters[n];
  const std::wstring name = settings.names[n];

  if (s.gameProcessId != 0) {
    BringWindowToFront(FindGameWindow(s.gameProcessId));
    statusText = AlreadyPlayingStatus(name);
    Relayout();
    return true;
  }

  if (FindSteamExe().empty()) {
    if (Show(hwnd, SteamMissingMessage()) == 0) {
      ShellExecuteW(hwnd, L"open", kSteamDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return false;
  }
  if (FindGameFolder().empty()) {
    if (Show(hwnd, GameMissingMessage()) == 0) {
      RunProcess(FindSteamExe(), std::wstring(L"steam://install/") + kGameAppId, false, 0, nullptr, nullptr, false);
    }
    return false;
  }
  if (n >= 2 && !IsPlatformServiceRunning()) {
    Show(hwnd, PlatformMissingMessage());
    return false;
  }

  const std::wstring steamExe = FindSteamExe();
  const std::wstring arguments = std::wstring(L"-silent -applaunch ") + kGameAppId;
  if (n == 1) {
    WriteLog(L"play character 1 in the computer's Steam");
    if (!RunProcess(steamExe, arguments, false, 0, nullptr, nullptr, false)) {
      Show(hwnd, SteamDidNotStartMessage(n, name));
      return false;
    }
  } else {
    const std::wstring box = BoxName(n);
    // The waits below run off the window's thread; the platform's library is loaded here first,
    // so the monitor's passes meanwhile never find it half loaded.
    LoadPlatformApi();
    underWay.ShowProgress(BoxSettingUpStatus(name));
    bool ready = false;
    RunWhilePumping([&] {
      DisablePlatformAutoStart();
      if (!ConfigureBox(n, FindGameFolder())) WriteLog(L"the settings of " + box + L" could not all be written");
      ready = IsBoxReady(n);
    });

    if (!ready) {
      WriteLog(L"readying " + box);
      underWay.ShowProgress(BoxReadyingStatus(name));
      // Only the marker tells whether the run in the box worked: the platform's start program
      // does not hand the exit code on.
      RunWhilePumping([&] {
        RunInBox(box, L"/hide_window /wait", OwnExePath(), L"--prepare-box", true, kPrepareBoxTimeoutMs);
        ready = IsBoxReady(n);
      });
      if (!ready) {
        Show(hwnd, BoxNotReadyMessage(name));
        return false;
      }
      underWay.ShowProgress(BoxSettingUpStatus(name));
    }

    if (!BoxHasSteamAccount(n) && Show(hwnd, FirstSignInMessage(name)) != 0) return false;

    // A box Steam that stalled at the game's licence agreement holds the box: a new start
    // only reaches it, so it is ended first.
    const bool timedOut = s.startTimedOut;
    bool started = false;
    RunWhilePumping([&] {
      if (timedOut && IsSteamRunningInBox(box) && CheckBoxSteamStall(n).waiting) {
        WriteLog(L"the Steam of " + box + L" still waits after the EULA: starting it again");
        TerminateBoxPrograms(box);
      }
      WriteLog(L"play character " + std::to_wstring(n) + L" in " + box);
      started = RunInBox(box, L"", steamExe, arguments, false, kRunInBoxTimeoutMs);
    });
    if (!started) {
      Show(hwnd, SteamDidNotStartMessage(n, name));
      return false;
    }
  }

  const uint64_t now = GetTickCount64();
  s.promptDeadline = now + kPromptTimeMs;
  s.startDeadline = now + kStartTimeMs;
  s.steamMinimized = false;
  s.serviceErrorCount = 0;
  s.restartCount = 0;
  s.startTimedOut = false;
  statusText = StartingStatus(name);
  Relayout();
  return true;
}

}  // namespace launcher
