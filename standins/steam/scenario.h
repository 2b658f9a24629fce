#pragma once
// What one start of the stand-in Steam does, read from a scenario file that tests write.
// The file is STANDIN_STEAM_SCENARIO when set, else "scenario.ini" next to steam.exe. Values
// come from the section named after the box the Steam runs in ("Computer" outside every box),
// falling back to section "Default":
//
//   Account=name          the account that signs in when a sign-in is needed
//   SignInMs=ms           how long the "Sign in to Steam" window stays before the account
//                         signs in (0: until the window is closed); only while none is remembered
//   PopUps=Title@ms,...   pop-up windows and when they come up after the start
//   ServiceErrorRepeats=n "Steam Service Error" comes back this often after Cancel
//   MainWindow=1          show the main window "Steam"
//   Stall=1               the start waits at the licence agreement and the service stalls
//   StallBackdateS=s      the logs of that stall are stamped this many seconds in the past
//   Game=0                do not start the game (default 1)
//   GameDelayMs=ms        wait before the game starts (default 300)
//   GameArgs=text         arguments for the game
//   Helpers=a.exe,b.exe   helper processes to start (copies of steam.exe under those names)

#include <string>
#include <vector>

struct PopUp {
  std::wstring title;
  unsigned delayMs = 0;
};

struct Scenario {
  std::wstring account = L"player";
  unsigned signInMs = 1000;
  std::vector<PopUp> popUps;
  int serviceErrorRepeats = 0;
  bool mainWindow = false;
  bool stall = false;
  unsigned stallBackdateS = 0;
  bool game = true;
  unsigned gameDelayMs = 300;
  std::wstring gameArgs;
  std::vector<std::wstring> helpers;
};

std::wstring ScenarioPath(const std::wstring& steamFolder);
Scenario ReadScenario(const std::wstring& path, const std::wstring& box);
