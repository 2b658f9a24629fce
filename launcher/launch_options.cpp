#include "launcher/launch_options.h"

#include <windows.h>
#include <shellapi.h>

#include "shared/handles.h"
#include "shared/log.h"

using namespace shared;

namespace launcher {

namespace {

// The arguments after the program's own path.
std::vector<std::wstring> Arguments(const std::wstring& commandLine) {
  std::vector<std::wstring> list;
  // An empty text would make CommandLineToArgvW answer with this program's own path.
  if (commandLine.empty()) return list;
  int count = 0;
  UniqueArgv arguments(CommandLineToArgvW(commandLine.c_str(), &count));
  if (!arguments) return list;
  // The first one names the program and is no option, whatever its name.
  for (int i = 1; i < count; ++i) list.emplace_back(arguments.Get()[i]);
  return list;
}

PlayRequest Refused(const std::wstring& problem) { return {PlayRequest::Kind::Refused, 0, problem}; }

}  // namespace

bool IsPrepareBoxRun(const std::wstring& commandLine) {
  for (const std::wstring& argument : Arguments(commandLine)) {
    if (argument == kPrepareBoxOption) return true;
  }
  return false;
}

PlayRequest ParsePlayRequest(const std::wstring& commandLine) {
  const std::vector<std::wstring> arguments = Arguments(commandLine);
  PlayRequest request;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != kPlayOption) continue;
    // Two characters in one go could not both be started as a button would: neither is.
    if (request.kind != PlayRequest::Kind::None) return Refused(L"\"--play\" is given more than once");
    if (i + 1 >= arguments.size()) return Refused(L"\"--play\" has no character number");
    const std::wstring& number = arguments[++i];
    // One digit: no sign, no spaces, no leading zeros, nothing a conversion would skip over.
    if (number.size() != 1 || number[0] < L'1' || number[0] > L'0' + kMaxCharacters) {
      // The value is anyone's text: it reaches the log escaped and cut short.
      return Refused(L"\"--play " + LogValue(number) + L"\" names no character of 1 to " +
                     std::to_wstring(kMaxCharacters));
    }
    request = {PlayRequest::Kind::Character, number[0] - L'0', L""};
  }
  return request;
}

std::wstring PlayCharacterProblem(int n, int characterCount) {
  if (n >= 1 && n <= characterCount) return L"";
  return L"there is no character " + std::to_wstring(n) + L" of " + std::to_wstring(characterCount);
}

std::wstring RefusedPlayLogLine(const std::wstring& problem) {
  return L"--play refused: " + problem + L"; nobody is started";
}

}  // namespace launcher
