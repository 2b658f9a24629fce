// The once-a-second pass that keeps every character's run-time state current from the
// running processes, the top-level windows and Steam's files. Between passes it keeps only
// what it knows of the running games (game_watch.h).

#include <windows.h>
#include <shlobj.h>

#include <optional>

#include "launcher/game_watch.h"
#include "launcher/launcher_page.h"
#include "launcher/monitor_rules.h"
#include "launcher/pumped_wait.h"
#include "launcher/stall_check.h"
#include "launcher/status_line.h"
#include "launcher/window_scan.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/registry.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "shared/vdf.h"
#include "ui/message_page.h"

using namespace shared;

namespace launcher {

namespace {

constexpr uint64_t kCloseSteamAfterMs = 20000;
constexpr uint64_t kRestartPauseMs = 90000 / kDeadlineDivisor;
constexpr int kMostRestarts = 2;
constexpr int kServiceErrorAnswers = 3;
constexpr UINT kTitleTimeoutMs = 500;
constexpr DWORD kRunInBoxTimeoutMs = 60000;

constexpr const wchar_t* kBoxSteamProcesses[] = {L"steam.exe",          L"steamwebhelper.exe",
                                                 L"gameoverlayui.exe",  L"gameoverlayui64.exe",
                                                 L"steamerrorreporter.exe", L"steamerrorreporter64.exe"};

// Ends every Steam process of the box; returns how many ended.
int EndBoxSteam(const std::wstring& box) {
  int count = 0;
  const std::vector<RunningProcess> processes = ListProcesses();
  for (const wchar_t* name : kBoxSteamProcesses) {
    for (DWORD id : ProcessIdsNamed(processes, name)) {
      if (ToLower(ProcessBoxName(id)) != ToLower(box)) continue;
      UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
      if (process && TerminateProcess(process.Get(), 0)) ++count;
    }
  }
  return count;
}

std::wstring WindowTitle(HWND window) {
  wchar_t buffer[257] = {};
  const int length = GetWindowTextW(window, buffer, 257);
  return std::wstring(buffer, length > 0 ? length : 0);
}

void TitleGameWindow(HWND window, const std::wstring& wanted) {
  if (!window || GameTitleIsRight(WindowTitle(window), wanted)) return;
  // A hung game must not hold up the launcher: the title waits for the next pass instead.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wanted.c_str()), SMTO_ABORTIFHUNG,
                      kTitleTimeoutMs, &ignored);
}

void AnswerServiceError(const BoxedWindow& window) {
  WriteLog(L"answering \"" + window.title + L"\" in " + window.boxName + L" with Cancel");
  RECT client{};
  GetClientRect(window.hwnd, &client);
  const LPARAM point = ServiceErrorCancelPoint(client.right - client.left, client.bottom - client.top);
  PostMessageW(window.hwnd, WM_MOUSEMOVE, 0, point);
  PostMessageW(window.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageW(window.hwnd, WM_LBUTTONUP, 0, point);
}

void ClosePopUp(const BoxedWindow& window) {
  WriteLog(L"closing \"" + window.title + L"\" in " + window.boxName);
  PostMessageW(window.hwnd, WM_CLOSE, 0, 0);
}

bool IsPromptPopUp(const std::wstring& title) {
  return title == L"Valve Hardware Survey" || title == L"Special Offers" || title == L"Friends List" ||
         title == L"What's New";
}

// What the same-account check of every box character needs besides its box, read once per pass
// and only by a pass that checks someone.
struct AccountCheckFacts {
  std::wstring usual;  // the account the computer's own Steam signs in with: character 1's
  std::wstring steam;
  std::wstring profile;
};

AccountCheckFacts ReadAccountCheckFacts() {
  AccountCheckFacts facts;
  facts.usual = ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"AutoLoginUser");
  if (facts.usual.empty()) return facts;
  facts.steam = SteamFolder();
  if (!facts.steam.empty()) facts.profile = KnownFolder(FOLDERID_Profile);
  return facts;
}

// Whether the box's Steam remembers the account the computer's own Steam signs in with.
bool BoxUsesUsualAccount(int n, const AccountCheckFacts& facts) {
  if (facts.usual.empty() || facts.steam.empty()) return false;
  const std::wstring root = BoxRootFolder(BoxName(n));
  if (root.empty()) return false;
  const std::wstring logins = ReadTextFile(MapIntoBox(root, facts.steam + L"\\config\\loginusers.vdf", facts.profile));
  for (const std::wstring& account : FindVdfValues(logins, L"AccountName")) {
    if (ToLower(account) == ToLower(facts.usual)) return true;
  }
  return false;
}

// The warning that box character n signed in with character 1's account.
void WarnUsualAccount(HWND owner, const Settings& settings, int n) {
  const std::wstring& name = settings.names[n];
  ui::ShowMessage(owner, name + L" uses your usual Steam account",
                  name + L" signed in with the same Steam account as " + settings.names[1] +
                      L". Steam allows one account in one place only, so the other one is thrown off.\n\n"
                      L"Each character needs its own Steam account. Use \"Names and characters\" and "
                      L"\"Sign out\" for " +
                      name + L", then sign in with its own account.",
                  {L"OK"}, true);
}

}  // namespace

void Launcher::MonitorPass(bool forceRelayout) { MonitorPassAt(forceRelayout, GetTickCount64()); }

void Launcher::MonitorPassAt(bool forceRelayout, uint64_t now) {
  // A pass never runs inside another: one that resumed after a nested one would work from its
  // own older "now" and lists over state the nested pass had moved on. Anything that pumps
  // messages during a pass could nest one; the next timer tick does the skipped work.
  if (monitorPassRunning) return;
  monitorPassRunning = true;
  PassFollowUps followUps;
  RunMonitorPass(forceRelayout, now, followUps);
  monitorPassRunning = false;
  UpdateGamePriorities();
  CheckPacedStart(now);

  // Restarts wait on the platform for up to half a minute, and messages run modal loops: both
  // come once the pass is over, while the window goes on answering and timer passes go on.
  for (int n : followUps.steamRestarts) RestartBoxSteam(n);
  if (closeAfterStart && !WaitUnderWay()) {
    Quit();
    return;
  }
  UpdateTrayIcon();
  for (int n : followUps.usualAccountWarnings) WarnUsualAccount(hwnd, settings, n);
}

void Launcher::RunBoxWait(const std::vector<int>& boxes, const std::function<void()>& work) {
  for (int n : boxes) boxWaitUnderWay[n] = true;
  ++waitsUnderWay;
  RunWhilePumping(work);
  --waitsUnderWay;
  for (int n : boxes) boxWaitUnderWay[n] = false;
}

void Launcher::RestartBoxSteam(int n) {
  const std::wstring box = BoxName(n);
  RunBoxWait({n}, [&box] {
    TerminateBoxPrograms(box);
    RunInBox(box, L"", FindSteamExe(), std::wstring(L"-silent -applaunch ") + kGameAppId, false, kRunInBoxTimeoutMs);
  });
}

void Launcher::RunMonitorPass(bool forceRelayout, uint64_t now, PassFollowUps& followUps) {
  bool relayout = forceRelayout;
  const GameTable games = WatchGames(gameWatch);
  // One walk of the windows answers every question of the pass about them: the games that
  // get their title, the boxed windows, and character 1's sign-in window during its start.
  std::vector<DWORD> titledGames;
  for (int n = 1; n <= kMaxCharacters && n <= settings.characterCount; ++n) {
    if (games[n] != 0) titledGames.push_back(games[n]);
  }
  const WindowScan windows = ScanWindows(titledGames, characters[1].startDeadline != 0);
  const std::vector<BoxedWindow>& boxedWindows = windows.boxedWindows;
  std::optional<AccountCheckFacts> accountFacts;
  const auto gameWindowOf = [&](DWORD game) -> HWND {
    for (size_t i = 0; i < titledGames.size(); ++i) {
      if (titledGames[i] == game) return windows.gameWindows[i];
    }
    return nullptr;
  };

  for (int n = 1; n <= kMaxCharacters; ++n) {
    CharacterState& s = characters[n];
    const std::wstring& name = settings.names[n];
    const std::wstring box = BoxName(n);
    // While this character's start waits, passes keep running; an earlier start's deadline and
    // the stall restart are left alone then, or they would end or restart what the start is
    // setting up. The start arms both again when it has asked Steam to launch the game.
    // A stall restart or a sign-out working on the box is left alone the same way.
    const bool startUnderWay = n == characterStarting || boxWaitUnderWay[n];

    // A new process id is a new game: its clock starts again and its box's Steam may close again.
    const DWORD game = games[n];
    if (game != s.gameProcessId) {
      if (game != 0) {
        if (s.startDeadline != 0) statusText = PlayingStatus(name);
        s.gameProcessId = game;
        s.startDeadline = 0;
        s.gameSeenAt = now;
        s.steamClosed = false;
      } else {
        s.gameProcessId = 0;
      }
      relayout = true;
    }

    if (n >= 2 && settings.closeSteamAfterStart && s.gameProcessId != 0 && !s.steamClosed &&
        HasElapsed(s.gameSeenAt, now, kCloseSteamAfterMs)) {
      s.steamClosed = true;  // once per game, even when nothing could be ended
      const int count = EndBoxSteam(box);
      WriteLog(L"closed the Steam of " + box + L" after its game started (" + std::to_wstring(count) + L" processes)");
      if (count != 0) {
        statusText = SteamClosedStatus(name);
        relayout = true;
      }
    }

    if (!startUnderWay && s.startDeadline != 0 && s.startDeadline < now) {
      s.startTimedOut = true;
      s.startDeadline = 0;
      statusText = DidNotStartStatus(name);
      relayout = true;
      OpenHiddenFor(HiddenEvent::StartRanOutOfTime);
    }

    HWND gameWindow = nullptr;
    if (s.gameProcessId != 0 && n <= settings.characterCount) {
      gameWindow = gameWindowOf(s.gameProcessId);
      TitleGameWindow(gameWindow, kGameTitlePrefix + name);
    }
    FollowGameWindow(windowTracks[n], n, n <= settings.characterCount ? s.gameProcessId : 0, gameWindow,
                     settings.restoreWindowPlaces);

    bool signIn = false;
    for (const BoxedWindow& window : boxedWindows) {
      if (BoxNumber(window.boxName) != n) continue;
      if (window.title == L"Sign in to Steam") {
        signIn = true;
      } else if (window.title == L"Steam Service Error") {
        if (s.serviceErrorCount++ >= kServiceErrorAnswers) {
          ClosePopUp(window);
          s.serviceErrorCount = 0;
        } else {
          AnswerServiceError(window);
        }
      } else if (IsPromptPopUp(window.title)) {
        if (now < s.promptDeadline) ClosePopUp(window);
      } else if (window.title == L"Steam") {
        if (s.gameProcessId != 0 && !s.steamMinimized && now < s.promptDeadline) {
          ShowWindowAsync(window.hwnd, SW_MINIMIZE);
          s.steamMinimized = true;
        }
      }
    }

    if (n == 1 && s.startDeadline != 0 && windows.steamSignIn) signIn = true;

    if (n >= 2 && !startUnderWay && s.startDeadline != 0 && s.gameProcessId == 0 && s.restartCount < kMostRestarts &&
        now >= s.nextStallCheck && !signIn && CheckBoxSteamStall(n).stalled) {
      s.restartCount += 1;
      s.nextStallCheck = now + kRestartPauseMs;
      WriteLog(L"the Steam of " + box + L" could not reach the Steam service and waits: starting it again");
      // Ending the box's programs may wait half a minute on the platform: it runs after the
      // pass, off the window's thread, and this character's start is armed anew from now.
      boxWaitUnderWay[n] = true;
      followUps.steamRestarts.push_back(n);
      s.startDeadline = now + kStartTimeMs;
      s.promptDeadline = now + kPromptTimeMs;
      statusText = AlmostThereStatus(name);
      relayout = true;
    }

    if (signIn != s.signInShown) {
      s.signInShown = signIn;
      relayout = true;
    }

    if (n >= 2 && !s.accountChecked && s.startDeadline == 0 && s.gameProcessId != 0) {
      if (!accountFacts) accountFacts = ReadAccountCheckFacts();
    }
    if (n >= 2 && !s.accountChecked && s.startDeadline == 0 && s.gameProcessId != 0 &&
        BoxUsesUsualAccount(n, *accountFacts)) {
      // Set before the warning is raised, so that no later pass raises it again.
      s.accountChecked = true;
      followUps.usualAccountWarnings.push_back(n);
    }
  }

  // The status line follows the buttons: a line the pass has left behind goes.
  std::vector<NamedState> shown;
  for (int n = 1; n <= settings.characterCount; ++n) {
    // A character whose start or box wait is under way is left to it, as above.
    const bool underWay = n == characterStarting || boxWaitUnderWay[n];
    shown.push_back({settings.names[n], underWay ? DisplayState::Starting : DisplayStateOf(characters[n])});
  }
  const std::wstring replacement = OutdatedStatusReplacement(statusText, shown);
  if (!replacement.empty()) {
    statusText = replacement;
    relayout = true;
  }

  if (relayout) Relayout();
}

}  // namespace launcher
