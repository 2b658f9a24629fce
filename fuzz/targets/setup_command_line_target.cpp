// Fuzz target: the setup program's command line, as it gets it without its program's name
// (UTF-8 bytes up to the first NUL): the arguments split from it, the options found in them
// and the action chosen from those options.

#include <windows.h>

#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/engine/input_text.h"
#include "fuzz/engine/runner.h"
#include "setup/arguments.h"
#include "setup/command_line.h"

using namespace setup;  // the setup program's code under test

namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Equal when only the case of ASCII letters differs: what must always count as the option.
bool EqualAsciiCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Equal when each pair of characters agrees in some case of the system's own case tables:
// the most that may count as the option (the runtime's case folding reaches beyond ASCII).
bool EqualAnyCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const bool same = a[i] == b[i] || std::towlower(a[i]) == std::towlower(b[i]) ||
                      std::towupper(a[i]) == std::towupper(b[i]);
    if (!same) return false;
  }
  return true;
}

std::string CheckCommandLine(const std::string& input) {
  const std::wstring line = fuzz::CommandLineText(input);
  // The stand-in program name put in front stays apart from the first real argument.
  const std::vector<std::wstring> split = SplitCommandLine(line.empty() ? std::wstring(L"x") : L"x " + line);
  if (split.empty() || split[0] != L"x") return "the stand-in program name was not the first argument";
  const std::vector<std::wstring> args(split.begin() + 1, split.end());

  const wchar_t* const options[] = {L"/S", L"/install", L"/douninstall", L"/uninstall", L"/update"};
  bool has[std::size(options)] = {};
  for (size_t o = 0; o < std::size(options); ++o) {
    bool strict = false, loose = false;
    for (const std::wstring& arg : args) {
      strict = strict || EqualAsciiCase(arg, options[o]);
      loose = loose || EqualAnyCase(arg, options[o]);
    }
    has[o] = HasArg(line, options[o]);
    if (strict && !has[o]) return "an option given was missed";
    if (has[o] && !loose) return "an option found that no argument equals";
  }
  const bool silent = has[0], install = has[1], doUninstall = has[2], uninstall = has[3], update = has[4];

  const SetupAction action = ChooseSetupAction(line);
  bool remove = false, quiet = false;
  switch (action) {
    case SetupAction::Install:
      if (!install) return "the install procedure chosen without /install";
      break;
    case SetupAction::DoUninstall:
      if (install || !doUninstall) return "the uninstall procedure chosen without /douninstall, or over /install";
      remove = true;
      break;
    case SetupAction::Update:
      if (install || doUninstall || !update) return "the update chosen without /update, or over a procedure option";
      break;
    case SetupAction::SilentInstall:
      quiet = true;
      break;
    case SetupAction::SilentRemove:
      remove = quiet = true;
      break;
    case SetupAction::InstallPage:
      break;
    case SetupAction::RemovePage:
      remove = true;
      break;
    default:
      return "an action outside the enumeration";
  }
  if (IsRemoveAction(action) != remove) return "the remove predicate disagrees with the action";
  if (IsSilentAction(action) != quiet) return "the silent predicate disagrees with the action";
  if (action != SetupAction::Install && action != SetupAction::DoUninstall && action != SetupAction::Update) {
    if (install || doUninstall || update) return "a procedure option given but a page or a silent run chosen";
    if (quiet != silent) return "a silent run that does not follow /S";
    if (remove != uninstall) return "a removal that does not follow /uninstall";
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"setup_command_line";
  target.check = CheckCommandLine;
  target.dictionary = {"\"", "\\", "\\\"", "\\\\\"", "\"\"", " ", "\t", "/", "/S", "/s", "/install", "/INSTALL",
                       "/uninstall", "/douninstall", "C:\\Program Files\\", "\xc4\xb0", "\xc4\xb1", "\xc5\xbf",
                       "\xc3\xa9", "\xf0\x9f\x98\x80"};
  target.maxLength = 4096;
  target.amplifiedLength = 32767;  // the longest command line Windows passes
  return fuzz::RunFuzzer(target, argc, argv);
}
