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

inline constexpr wchar_t kPlayOption[] = L"--play";

// What "--play" on the command line asks for.
struct PlayRequest {
  enum class Kind { None, Character, Refused };
  Kind kind = Kind::None;
  int character = 0;    // 1 to 6 when the kind is Character
  std::wstring problem;  // why a request was refused, for the log
};

// "--play" followed by a character number of 1 to 6 in decimal, once, as arguments of their
// own in exactly these letters (the program's own path is no argument). Anything else after
// "--play" (no number, text, a number out of range, a second "--play") is refused.
PlayRequest ParsePlayRequest(const std::wstring& commandLine);
// Why character `n` cannot be played with `characterCount` characters; empty when it can.
std::wstring PlayCharacterProblem(int n, int characterCount);
// The log line of a refused request.
std::wstring RefusedPlayLogLine(const std::wstring& problem);

}  // namespace launcher
