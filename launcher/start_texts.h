#pragma once
// The messages and status lines of a character start, built from the character's name.

#include <string>
#include <vector>

namespace launcher {

struct StartMessage {
  std::wstring heading;
  std::wstring body;
  std::vector<std::wstring> buttons;
  bool warning = false;
};

StartMessage SteamMissingMessage();
StartMessage GameMissingMessage();
StartMessage PlatformMissingMessage();
StartMessage BoxNotReadyMessage(const std::wstring& name);
StartMessage FirstSignInMessage(const std::wstring& name);
// Character 1 starts the computer's own Steam; the others a Steam of their own.
StartMessage SteamDidNotStartMessage(int number, const std::wstring& name);

std::wstring AlreadyPlayingStatus(const std::wstring& name);
std::wstring StartingStatus(const std::wstring& name);
// Shown while a box character's start waits on the platform's programs.
std::wstring BoxSettingUpStatus(const std::wstring& name);
std::wstring BoxReadyingStatus(const std::wstring& name);

}  // namespace launcher
