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

PlayRequest Refused(PlayRefusal refusal, const std::wstring& problem) {
  return {PlayRequest::Kind::Refused, 0, refusal, problem};
}

// A number as a person types it: digits only, no leading zero, not longer than the most.
bool IsPlainNumber(const std::wstring& text) {
  if (text.empty() || text.size() > std::to_wstring(kMostPlayNumber).size()) return false;
  if (text.size() > 1 && text[0] == L'0') return false;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

}  // namespace

bool IsPrepareBoxRun(const std::wstring& commandLine) { return HasLauncherOption(commandLine, kPrepareBoxOption); }

bool HasLauncherOption(const std::wstring& commandLine, const std::wstring& option) {
  for (const std::wstring& argument : Arguments(commandLine)) {
    if (argument == option) return true;
  }
  return false;
}

PlayRequest ParsePlayRequest(const std::wstring& commandLine) {
  const std::vector<std::wstring> arguments = Arguments(commandLine);
  PlayRequest request;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != kPlayOption) continue;
    // Two characters in one go could not both be started as a button would: neither is.
    if (request.kind != PlayRequest::Kind::None) {
      return Refused(PlayRefusal::MoreThanOnce, L"\"--play\" is given more than once");
    }
    if (i + 1 >= arguments.size()) return Refused(PlayRefusal::NoNumber, L"\"--play\" has no character number");
    const std::wstring& number = arguments[++i];
    // No sign, no spaces, no leading zeros, nothing a conversion would skip over.
    if (!IsPlainNumber(number)) {
      // The value is anyone's text: it reaches the log escaped and cut short.
      return Refused(PlayRefusal::NoNumber, L"\"--play " + LogValue(number) + L"\" names no character of 1 to " +
                                                std::to_wstring(kMaxCharacters));
    }
    request = {PlayRequest::Kind::Character, std::stoi(number), PlayRefusal::None, L""};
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

std::wstring UnusablePlayStatus(const PlayRequest& request, int characterCount) {
  if (request.kind == PlayRequest::Kind::Refused) {
    return request.refusal == PlayRefusal::MoreThanOnce ? L"--play starts one character at a time, like --play 2."
                                                        : L"--play needs a character number, like --play 2.";
  }
  if (request.kind != PlayRequest::Kind::Character || PlayCharacterProblem(request.character, characterCount).empty()) {
    return L"";
  }
  return L"There is no character " + std::to_wstring(request.character) + L": you play " +
         std::to_wstring(characterCount) + L" characters.";
}

}  // namespace launcher
