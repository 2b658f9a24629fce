// VelmoraDodududi-Setup.exe: installs the system (the platform when it is missing), removes it
// again and serves as its own uninstaller. Silent with "/S"; "/install" and "/douninstall" are
// the elevated copy's jobs.

#include <windows.h>
#include <objbase.h>

#include <string>

#include "setup/command_line.h"
#include "setup/elevation.h"
#include "setup/hand_over.h"
#include "setup/install.h"
#include "setup/install_layout.h"
#include "setup/progress_report.h"
#include "setup/setup_page.h"
#include "setup/uninstall.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "ui/app.h"

using namespace shared;

namespace setup {
namespace {

constexpr int kWindowFailed = 1;

// The installed uninstaller must not run from the folder it deletes: it hands over to a copy
// of itself in a folder made for this run in TEMP. False when the copy could not be made (the
// run then goes on here).
bool HandOverToTempCopy(const std::wstring& commandLine, bool silent, int* exitCode) {
  HandOverCopy copy;
  if (!MakeHandOverCopy(OwnExePath(), EnvironmentVariable(L"TEMP"), IsElevated() || RunsAsSystem(), &copy)) {
    return false;
  }
  DWORD code = 0;
  // The copy stays held against writing until it has started (and, waited for, until it ends).
  const bool started = RunProcess(copy.path, commandLine, silent, INFINITE, &code, nullptr, false);
  copy.held.Reset();
  if (!started) {
    *exitCode = 1;
    RemoveHandOverCopyNow(copy);
  } else if (silent) {
    *exitCode = static_cast<int>(code);
    RemoveHandOverCopyNow(copy);  // it has ended
  } else {
    *exitCode = 0;
    RemoveHandOverCopyAtRestart(copy.folder, copy.path);  // its page is still up
  }
  return true;
}

// A hand-over copy that ran the removal goes at the next restart; an elevated run can arrange
// that for itself.
void ScheduleOwnRemovalIfHandOverCopy() {
  const std::wstring self = OwnExePath();
  if (IsHandOverCopyPath(self)) RemoveHandOverCopyAtRestart(ParentFolder(self), self);
}

// The procedure in this process; `progressPage` is the setup page to tell its steps, if any.
int RunProcedure(bool remove, HWND progressPage = nullptr) {
  if (remove) {
    DoUninstall(progressPage);
    ScheduleOwnRemovalIfHandOverCopy();
    return 0;
  }
  return DoInstall(progressPage);
}

int RunPage(HINSTANCE instance, bool remove) {
  ui::RegisterPageClass(instance);
  SetupPage page(remove);
  if (!page.Create(remove ? L"Remove Velmora Dodududi" : L"Velmora Dodududi Setup", 600, 420, nullptr, false,
                   nullptr)) {
    return kWindowFailed;
  }
  ShowWindow(page.hwnd, SW_SHOW);
  SetForegroundWindow(page.hwnd);
  SetFocus(page.hwnd);
  ui::RunMessageLoop();
  if (remove) ScheduleOwnRemovalIfHandOverCopy();
  return page.result;
}

}  // namespace
}  // namespace setup

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR rawCommandLine, int) {
  using namespace setup;
  // First of all: libraries load from the system folder only, never from the folder the setup
  // was downloaded to or the working folder, where anyone could have put a library of a
  // system name.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

  const std::wstring commandLine = rawCommandLine ? rawCommandLine : L"";
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  const SetupAction action = ChooseSetupAction(commandLine);
  // The elevated copy that a setup page started shows its steps on that page.
  if (action == SetupAction::Install) return RunProcedure(false, StartingSetupPage(false));
  if (action == SetupAction::DoUninstall) return RunProcedure(true, StartingSetupPage(true));

  const bool remove = IsRemoveAction(action);
  const bool silent = IsSilentAction(action);
  if (remove && SameFolder(ParentFolder(OwnExePath()), InstallFolder())) {
    int exitCode = 0;
    if (HandOverToTempCopy(commandLine, silent, &exitCode)) return exitCode;
  }
  if (silent) {
    if (!IsElevated()) return RunElevated(ModeArgument(remove));
    return RunProcedure(remove);
  }
  return RunPage(instance, remove);
}
