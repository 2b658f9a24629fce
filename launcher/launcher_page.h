#pragma once
// The launcher window: one big button per character whose caption follows that character's
// run-time state, the add, play-all, names and help buttons, a status line and a closing remark.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/character_keys_rule.h"
#include "launcher/character_state.h"
#include "launcher/front_game.h"
#include "launcher/game_watch.h"
#include "launcher/launch_options.h"
#include "launcher/roster_layout.h"
#include "launcher/update/check_schedule.h"
#include "launcher/update/held_setup.h"
#include "launcher/update/update_check.h"
#include "launcher/tray_icon.h"
#include "launcher/window_places.h"
#include "shared/settings.h"
#include "ui/page.h"

namespace launcher {

inline constexpr wchar_t kLauncherTitle[] = L"Velmora Chronicles - Velmora Dodududi";

enum LauncherButton : int {
  kCharacterButtonBase = 100,  // 101 to 106: characters 1 to 6
  kPlayAllButton = 200,
  kNamesButton = 201,
  kHelpButton = 202,
  kAddCharacterButton = 203,
  kUpdateNowButton = 204,
  kWhatsNewButton = 205,
};

// Posted by the look for a new version when it is done; its LPARAM is what it found.
inline constexpr UINT kUpdateCheckDoneMessage = WM_APP + 22;

class Launcher : public ui::Page {
 public:
  int Layout(int width) override;
  void OnButton(int id) override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  // Takes "--play N" handed over by a second start of the launcher.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  bool StartCharacter(int n);
  void MonitorPass(bool forceRelayout);
  // One pass as it would run at the tick count `now`; MonitorPass reads the clock and calls it.
  void MonitorPassAt(bool forceRelayout, uint64_t now);
  void OpenNamesPage();
  void AddCharacter();
  void ShowHelp();
  void PlayAll();
  // Lays the playing characters' game windows out side by side and remembers those places.
  void ArrangeGameWindows();

  shared::Settings settings;
  std::array<CharacterState, shared::kMaxCharacters + 1> characters{};  // index 0 unused
  std::wstring statusText;
  std::array<GameWindowTrack, shared::kMaxCharacters + 1> windowTracks{};  // index 0 unused
  bool monitorPassRunning = false;
  // The running games as earlier passes learnt them.
  GameWatch gameWatch;
  // The character whose start is under way, 0 when none. Its waits run off this thread while
  // the window answers: the buttons do nothing meanwhile and a close waits for the start's end.
  int characterStarting = 0;
  // The other waits on the platform's programs that run off this thread in the same way: the
  // monitor's restarts of a stalled box Steam and the names page's sign-outs.
  int waitsUnderWay = 0;
  // The characters whose box such a wait works on: the monitor leaves their start's deadline
  // and stall restart alone meanwhile, so one box is never restarted twice at once.
  std::array<bool, shared::kMaxCharacters + 1> boxWaitUnderWay{};
  // A close that came while a start or another wait was under way, done at its end.
  bool closeAfterStart = false;

  // "Play all" one character after another: the next start waits for the previous game's window.
  struct PacedWait {
    int next = 0;  // the character that waits, 0 when none
    int previous = 0;
    uint64_t previousStartedAt = 0;
    bool over = false;       // the wait is done, started or left
    bool left = false;       // left by a close or a second press: nobody new starts
    HANDLE due = nullptr;    // set when the wait is over; owned by WaitForPacedStart
  } pacedWait;
  bool PacedWaitUnderWay() const { return pacedWait.next != 0; }
  // Waits, while the window answers, until character `next` may start after `previous`, whose
  // Steam was asked to launch the game at `previousStartedAt`; false when the wait was left.
  bool WaitForPacedStart(int previous, uint64_t previousStartedAt, int next);
  // Ends the wait when the pass at `now` sees the previous start far enough on.
  void CheckPacedStart(uint64_t now);
  // Ends the wait without a start.
  void LeavePacedWait();

  // The other characters' games lowered while the switch lets the game in front run at full speed.
  LoweredGames loweredGames;
  // Brings the games' priorities to what the switch and the foreground window want.
  void UpdateGamePriorities();

  // Starts character n as its button would, for "--play N"; a number above the count or a
  // start under way starts nobody, with a log line.
  void PlayRequested(int n);
  // "--play" that names none of the player's characters: logged, and the status line says what
  // was wrong. False when the request is usable (or there is none).
  bool RefuseUnusablePlay(const PlayRequest& play);
  // Brings the desktop shortcuts of the characters and the jump list in line with the settings.
  void RefreshPlayShortcuts();

  // Registers the characters' keys for this window when the switch is on, each that another
  // program holds or an earlier slot has left out, with a log line; gives back the keys held
  // before. Gives them back only, when the switch is off.
  void RegisterCharacterKeys();
  void UnregisterCharacterKeys();
  // The key of `slot` was pressed: a playing character's game comes to the front, another
  // character starts as its button would; the next-game key goes to the next playing one.
  void CharacterKeyPressed(int slot);
  // The keys this window holds now, by slot.
  std::array<bool, kKeySlots> keysRegistered{};
  // New versions: when the next look is due, whether one runs, and the version held for
  // "Update now". `updateSource`, when set, replaces the built-in address and key (tests).
  UpdateCheckSchedule updateSchedule;
  HeldSetup readyUpdate;
  std::function<UpdateSource()> updateSource;
  // Starts a look on its own thread when one is due at tick count `now`.
  void LookForUpdateWhenDue(uint64_t now);
  // Takes what a look found (the message's LPARAM).
  void UpdateCheckDone(LPARAM outcome);
  void ShowWhatsNew();
  // Starts the held setup with "/update" and closes the launcher.
  void UpdateNow();
  // Lets go of a held version and removes it (the launcher closes, the switch went off).
  void ForgetReadyUpdate();
  bool AnyCharacterStarting() const;

  // A start or another wait runs off this thread: buttons do nothing and a close is held.
  bool WaitUnderWay() const { return characterStarting != 0 || waitsUnderWay != 0; }

  // Ends the launcher as closing its window does without the notification area: the games
  // keep running, lowered priorities are restored; after a start or wait under way.
  void Quit();
  // The icon in the notification area while the switch is on, its tip the number playing;
  // `again` adds it anew, after Explorer restarted.
  void UpdateTrayIcon(bool again = false);
  // Closing with the switch on: the window goes, the icon stays.
  void HideInTray();
  // The window hidden in the notification area comes back, in front.
  void OpenFromTray();
  // Opens the hidden window when what happened should not wait unseen.
  void OpenHiddenFor(HiddenEvent event);
  // The icon's clicks and menu commands, Explorer's restart and a message about to be shown
  // over the hidden window; false for any other message.
  bool HandleTrayMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The icon's menu for the characters as they are now.
  std::vector<TrayMenuItem> TrayMenu() const;
  TrayIcon trayIcon;

 private:
  // The page laid out with one set of metrics; returns the client height it wants.
  int LayOutRoster(int width, const RosterMetrics& metrics);
  // What a pass found due, done once the pass itself is over.
  struct PassFollowUps {
    std::vector<int> steamRestarts;         // box characters whose stalled Steam starts again
    std::vector<int> usualAccountWarnings;  // box characters signed in with character 1's account
  };
  // The pass itself; what it finds due is added to the follow-ups.
  void RunMonitorPass(bool forceRelayout, uint64_t now, PassFollowUps& followUps);
  // Ends every program in the box of character n and starts its Steam again, off this thread.
  void RestartBoxSteam(int n);
  // Runs `work` on the platform's programs off this thread for the box of each character in
  // `boxes`, while the window answers.
  void RunBoxWait(const std::vector<int>& boxes, const std::function<void()>& work);
};

}  // namespace launcher
