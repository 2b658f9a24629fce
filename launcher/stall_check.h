#pragma once
// Recognises a box's Steam that hangs after the game's licence agreement or install script
// because it cannot reach the Steam service: nothing shows on screen, only its logs tell.

#include <string>

namespace launcher {

struct StallCheck {
  bool waiting = false;  // the last console-log report about the game is such a wait
  bool stalled = false;  // waiting, and the service log paused and then fell quiet
};

// The last 64 KiB of a file as text (the first line may be cut); empty when it cannot be read.
// Steam keeps its logs open for writing, so every sharing mode is granted.
std::wstring ReadFileTail(const std::wstring& path);

// The check on two given log files, against the present time.
StallCheck CheckSteamLogsForStall(const std::wstring& consoleLog, const std::wstring& serviceLog);

// The check on the logs of the Steam inside the box of character n (2 to 6).
StallCheck CheckBoxSteamStall(int n);

}  // namespace launcher
