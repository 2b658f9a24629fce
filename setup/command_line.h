#pragma once
// The setup program's command line: which options were given and what the run does with them.

#include <string>

namespace setup {

// True when an argument equals `option` without regard to case. The command line comes without
// the program's name, so a stand-in name is put in front before it is split: the first real
// argument is then never mistaken for a program name.
bool HasArg(const std::wstring& commandLine, const wchar_t* option);

// What a start of the setup program does, decided from its options alone.
enum class SetupAction {
  Install,        // "/install": the install procedure here, no user interface
  DoUninstall,    // "/douninstall": the uninstall procedure here, no user interface
  Update,         // "/update": the update procedure here, no user interface; started elevated by the launcher
  SilentInstall,  // "/S" without "/uninstall" (or nothing but "/S")
  SilentRemove,   // "/uninstall /S"
  InstallPage,    // a bare start
  RemovePage,     // "/uninstall"
};
SetupAction ChooseSetupAction(const std::wstring& commandLine);
bool IsRemoveAction(SetupAction action);
bool IsSilentAction(SetupAction action);
// The only argument the elevated copy gets: "/douninstall" when removing, else "/install".
const wchar_t* ModeArgument(bool remove);

// Whether two folder paths name the same folder, compared without regard to case (trailing
// separators ignored).
bool SameFolder(const std::wstring& a, const std::wstring& b);

}  // namespace setup
