#pragma once
// The stand-in Steam's windows and its timeline: the sign-in while no account is remembered,
// then the main window, the pop-ups, the logs of the game's start and the game itself.

#include <windows.h>

#include <string>

#include "standins/steam/scenario.h"

struct SteamRun {
  std::wstring folder;  // steam.exe's folder, as the computer sees it
  Scenario scenario;
  bool launchGame = false;
  int serviceErrorsLeft = 0;  // how often "Steam Service Error" still comes back after Cancel
};

bool StartSteamWindows(HINSTANCE instance, SteamRun* run);
