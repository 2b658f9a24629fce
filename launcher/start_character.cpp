// Starting a character: the game is launched through its Steam, and the monitor watches the
// start from then on. The checks, the box readying and the first-time sign-in explanation
// before the launch come with the next piece of work.

#include "launcher/launcher_page.h"
#include "launcher/window_scan.h"
#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/log.h"
#include "shared/process.h"
#include "shared/steam.h"

bool Launcher::StartCharacter(int n) {
  if (n < 1 || n > kHighestCharacter) return false;
  CharacterState& s = characters[n];
  const std::wstring& name = settings.names[n];
  if (s.gameProcessId != 0) {
    BringWindowToFront(FindGameWindow(s.gameProcessId));
    statusText = name + L" is already playing: here is its window.";
    Relayout();
    return true;
  }
  const std::wstring steamExe = FindSteamExe();
  if (steamExe.empty()) return false;
  const std::wstring arguments = std::wstring(L"-silent -applaunch ") + kGameAppId;
  if (n == 1) {
    WriteLog(L"play character 1 in the computer's Steam");
    if (!RunProcess(steamExe, arguments, false, 0, nullptr, nullptr, false)) return false;
  } else {
    const std::wstring box = BoxName(n);
    WriteLog(L"play character " + std::to_wstring(n) + L" in " + box);
    if (!RunInBox(box, L"", steamExe, arguments, false, 60000)) return false;
  }
  const uint64_t now = GetTickCount64();
  s.promptDeadline = now + kPromptTimeMs;
  s.startDeadline = now + kStartTimeMs;
  s.steamMinimized = false;
  s.serviceErrorCount = 0;
  s.restartCount = 0;
  s.startTimedOut = false;
  statusText = L"Starting " + name + L"... Steam is opening the game.";
  Relayout();
  return true;
}
