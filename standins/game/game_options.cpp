/*
 * Turns the game's argument string into GameOptions. It starts from the struct's defaults and
 * overwrites a field for each recognized name=value or flag; unknown arguments are ignored.
 */
#include "standins/game/game_options.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "standins/common/box_tag.h"

namespace {

// The prefix includes "=", so --retitle=... and --retitle-after=... never match each other, and
// the checks can come in any order.
bool TakeValue(const std::wstring& argument, const wchar_t* name, std::wstring* value) {
  const std::wstring prefix = std::wstring(name) + L"=";
  if (argument.compare(0, prefix.size(), prefix) != 0) return false;
  *value = argument.substr(prefix.size());
  return true;
}

}  // namespace

GameOptions ParseGameOptions(const std::wstring& commandLine) {
  GameOptions options;
  int count = 0;
  // CommandLineToArgvW parses its first word as a program name by different rules. A dummy "x"
  // fills that slot, and the loop starts at 1.
  wchar_t** arguments = CommandLineToArgvW(commandLine.empty() ? L"x" : (L"x " + commandLine).c_str(), &count);
  if (!arguments) return options;
  for (int i = 1; i < count; ++i) {
    const std::wstring argument = arguments[i];
    std::wstring value;
    if (TakeValue(argument, L"--title", &value)) {
      options.title = value;
    } else if (TakeValue(argument, L"--retitle", &value)) {
      options.retitle = value;
    } else if (TakeValue(argument, L"--retitle-after", &value)) {
      // Non-numeric text converts to 0, which leaves the feature off.
      options.retitleAfterMs = static_cast<unsigned>(std::wcstoul(value.c_str(), nullptr, 10));
    } else if (TakeValue(argument, L"--hang-file", &value)) {
      options.hangFile = value;
    } else if (TakeValue(argument, L"--exit-after", &value)) {
      options.exitAfterMs = static_cast<unsigned>(std::wcstoul(value.c_str(), nullptr, 10));
    } else if (TakeValue(argument, L"--show-after", &value)) {
      options.showAfterMs = static_cast<unsigned>(std::wcstoul(value.c_str(), nullptr, 10));
    } else if (argument == L"--full-screen") {
      options.fullScreen = true;
    } else if (argument == L"--hidden") {
      options.hidden = true;
    }
  }
  LocalFree(arguments);
  return options;
}

std::wstring GameWindowClassName() { return standin::BoxWindowClass(L"VelmoraGameWindowsClass"); }
