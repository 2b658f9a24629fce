#pragma once
// The stand-in game's command line.

#include <string>

struct GameOptions {
  std::wstring title = L"Velmora Chronicles";
  unsigned retitleAfterMs = 0;
  std::wstring retitle = L"Velmora Chronicles";
  std::wstring hangFile;
  unsigned exitAfterMs = 0;
  bool hidden = false;
  unsigned showAfterMs = 0;  // starts hidden, as a loading game does, and shows itself then
  bool fullScreen = false;   // frameless, covering the primary monitor
};

GameOptions ParseGameOptions(const std::wstring& commandLine);

// The game's own class, inside a box carrying the box's prefix as every boxed window does.
std::wstring GameWindowClassName();
