#pragma once
// The launcher window: one big button per character whose caption follows that character's
// run-time state, the add, play-all, names and help buttons, a status line and a closing remark.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/character_state.h"
#include "shared/settings.h"
#include "ui/page.h"

inline constexpr wchar_t kLauncherTitle[] = L"Velmora Chronicles - Velmora Dodududi";

enum LauncherButton : int {
  kCharacterButtonBase = 100,  // 101 to 106: characters 1 to 6
  kPlayAllButton = 200,
  kNamesButton = 201,
  kHelpButton = 202,
  kAddCharacterButton = 203,
};

class Launcher : public ui::Page {
 public:
  int Layout(int width) override;
  void OnButton(int id) override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;

  bool StartCharacter(int n);
  void MonitorPass(bool forceRelayout);
  // One pass as it would run at the tick count `now`; MonitorPass reads the clock and calls it.
  void MonitorPassAt(bool forceRelayout, uint64_t now);
  void OpenNamesPage();
  void AddCharacter();
  void ShowHelp();
  void PlayAll();

  Settings settings;
  std::array<CharacterState, kHighestCharacter + 1> characters{};  // index 0 unused
  std::wstring statusText;
  bool monitorPassRunning = false;
  // The character whose start is under way, 0 when none. Its waits run off this thread while
  // the window answers: the buttons do nothing meanwhile and a close waits for the start's end.
  int characterStarting = 0;
  bool closeAfterStart = false;

 private:
  // The pass itself; the characters whose usual-account warning is due are added to the list.
  void RunMonitorPass(bool forceRelayout, uint64_t now, std::vector<int>& usualAccountWarnings);
};
