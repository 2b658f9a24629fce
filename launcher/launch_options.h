#pragma once
// The launcher's command line: "--prepare-box" selects the run that readies a box's Steam;
// "--play N" starts character N as its button would.

#include <string>
#include <vector>

#include "launcher/character_state.h"

namespace launcher {

inline constexpr wchar_t kPrepareBoxOption[] = L"--prepare-box";

// Whether the process's whole command line (its program first, as GetCommandLineW gives it)
// holds "--prepare-box" as an argument of its own, in exactly these letters. Text that merely
// contains it (a file name dropped on the program, a path) selects nothing.
bool IsPrepareBoxRun(const std::wstring& commandLine);
// Whether the command line holds `option` as an argument of its own, in exactly these letters.
bool HasLauncherOption(const std::wstring& commandLine, const std::wstring& option);

inline constexpr wchar_t kPlayOption[] = L"--play";

// Why "--play" could not be read as a character number.
enum class PlayRefusal { None, NoNumber, MoreThanOnce };

// What "--play" on the command line asks for.
struct PlayRequest {
  enum class Kind { None, Character, Refused };
  Kind kind = Kind::None;
  int character = 0;    // the number asked for when the kind is Character, 0 to 999
  PlayRefusal refusal = PlayRefusal::None;  // set when the kind is Refused
  std::wstring problem;  // why a request was refused, for the log
};

// The highest number "--play" reads as a number at all; a longer one is no character number.
inline constexpr int kMostPlayNumber = 999;

// "--play" followed by a number in decimal (no sign, no leading zero, at most three digits),
// once, as arguments of their own in exactly these letters (the program's own path is no
// argument). Whether the number is one of the player's characters is up to the launcher, which
// knows how many there are. Anything else after "--play" (no number, text, a second "--play")
// is refused.
PlayRequest ParsePlayRequest(const std::wstring& commandLine);
// Why character `n` cannot be played with `characterCount` characters; empty when it can.
std::wstring PlayCharacterProblem(int n, int characterCount);
// The log line of a refused request.
std::wstring RefusedPlayLogLine(const std::wstring& problem);
// What the status line says of a request that starts nobody with `characterCount` characters;
// empty when the request can start its character.
std::wstring UnusablePlayStatus(const PlayRequest& request, int characterCount);

}  // namespace launcher
