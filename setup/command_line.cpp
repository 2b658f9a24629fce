#include "setup/command_line.h"

#include <cwchar>
#include <vector>

#include "setup/arguments.h"
#include "shared/paths.h"

using namespace shared;

namespace setup {

bool HasArg(const std::wstring& commandLine, const wchar_t* option) {
  // An empty line becomes just "x", which splits to one item, and the loop finds nothing.
  const std::wstring line = commandLine.empty() ? std::wstring(L"x") : L"x " + commandLine;
  const std::vector<std::wstring> argv = SplitCommandLine(line);
  for (size_t i = 1; i < argv.size(); ++i) {
    if (_wcsicmp(argv[i].c_str(), option) == 0) return true;
  }
  return false;
}

SetupAction ChooseSetupAction(const std::wstring& commandLine) {
  // "/install /uninstall /S" gives Install, because this test comes first.
  if (HasArg(commandLine, L"/install")) return SetupAction::Install;
  if (HasArg(commandLine, L"/douninstall")) return SetupAction::DoUninstall;
  if (HasArg(commandLine, L"/update")) return SetupAction::Update;
  const bool remove = HasArg(commandLine, L"/uninstall");
  // "/S /uninstall" gives SilentRemove. "/uninstall" alone falls through to RemovePage.
  if (HasArg(commandLine, L"/S")) return remove ? SetupAction::SilentRemove : SetupAction::SilentInstall;
  return remove ? SetupAction::RemovePage : SetupAction::InstallPage;
}

bool IsRemoveAction(SetupAction action) {
  return action == SetupAction::DoUninstall || action == SetupAction::SilentRemove ||
         action == SetupAction::RemovePage;
}

bool IsSilentAction(SetupAction action) {
  return action == SetupAction::SilentInstall || action == SetupAction::SilentRemove;
}

const wchar_t* ModeArgument(bool remove) { return remove ? L"/douninstall" : L"/install"; }

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return _wcsicmp(NormalizePath(a).c_str(), NormalizePath(b).c_str()) == 0;
}

}  // namespace setup
