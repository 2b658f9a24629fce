// VelmoraDodududi-Setup.exe: installs the system (the platform when it is missing), removes it
// again and serves as its own uninstaller. Silent with "/S"; "/install" and "/douninstall" are
// the elevated copy's jobs; "/update" is the launcher's, replacing the installed launcher.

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
#include "setup/update.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "ui/app.h"

using namespace shared;

namespace setup {
namespace {

constexpr int kWindowFailed = 1;
constexpr int kCopyNotStarted = 1;

// How a hand-over to a copy of this program went.
enum class HandOver {
  NotMade,     // no copy could be made: the run goes on here
  NotStarted,  // the copy was made but did not start
  Done,        // the copy ran (or, not waited for, runs)
};

// Hands the run over to a copy of this program made for it, started with `arguments`: locked
// (below the Windows folder's Temp, for a process with raised rights) or in TEMP. Waited for,
// the copy's exit code is the run's; not waited for, the run ends with 0.
HandOver HandOverToCopy(const std::wstring& arguments, bool locked, bool wait, int* exitCode) {
  HandOverCopy copy;
  const std::wstring parent = locked ? ProtectedTempFolder() : EnvironmentVariable(L"TEMP");
  if (!MakeHandOverCopy(OwnExePath(), parent, locked, &copy)) return HandOver::NotMade;
  DWORD code = 0;
  // The copy stays held against change until it has started (and, waited for, until it ends).
  if (!StartHeldFile(copy, arguments, wait, INFINITE, &code)) {
    RemoveHandOverCopyNow(copy);
    return HandOver::NotStarted;
  }
  if (wait) {
    *exitCode = static_cast<int>(code);
    RemoveHandOverCopyNow(copy);  // it has ended
  } else {
    *exitCode = 0;
    copy.held.Reset();
    copy.heldFolder.Reset();
    RemoveHandOverCopyAtRestart(copy.folder, copy.path);  // its page is still up
  }
  return HandOver::Done;
}

// The installed uninstaller must not run from the folder it deletes. With raised rights it
// hands over to a locked copy of itself. Without, a page hands over to a copy in TEMP that runs
// with the user's rights and elevates when asked to remove; a silent removal makes no copy but
// elevates this installed uninstaller, which no program of the user can change, and the
// elevated process makes its locked copy. False when the run goes on here.
bool HandOverInstalledUninstaller(const std::wstring& commandLine, bool silent, int* exitCode) {
  HandOver handOver = HandOver::NotMade;
  if (IsElevated() || RunsAsSystem()) {
    handOver = HandOverToCopy(commandLine, true, silent, exitCode);
  } else if (!silent) {
    handOver = HandOverToCopy(commandLine, false, false, exitCode);
  }
  if (handOver == HandOver::NotStarted) *exitCode = kCopyNotStarted;
  return handOver != HandOver::NotMade;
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

// The update runs only with the raised rights the launcher started it with: it never asks for
// them itself. As SYSTEM there is no player to start the new launcher for.
int RunUpdate() {
  if (!IsElevated()) {
    WriteLog(L"update: refused: it runs without raised rights");
    return kUpdateRefused;
  }
  if (RunsAsSystem()) {
    WriteLog(L"update: refused: it runs as SYSTEM, with no player to start the launcher for");
    return kUpdateRefused;
  }
  return DoUpdate();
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

  // This program's own file stays as it is for the whole run: the elevated copy is started
  // from it by its path, and a running program's file (or its folder) could otherwise be
  // renamed and another put in its place.
  const OwnFileHold ownFile = HoldOwnFile();

  const SetupAction action = ChooseSetupAction(commandLine);
  // The elevated copy that a setup page started shows its steps on that page.
  if (action == SetupAction::Install) return RunProcedure(false, StartingSetupPage(false));
  if (action == SetupAction::Update) return RunUpdate();
  if (action == SetupAction::DoUninstall) {
    // The removal with raised rights runs from a locked copy: elevated from the install folder
    // or from a folder of the user's, this process makes that copy now and waits for it. Without
    // one, it removes from here.
    int exitCode = 0;
    if (!IsLockedHandOverCopyPath(OwnExePath()) &&
        HandOverToCopy(ModeArgument(true), true, true, &exitCode) == HandOver::Done) {
      return exitCode;
    }
    return RunProcedure(true, StartingSetupPage(true));
  }

  const bool remove = IsRemoveAction(action);
  const bool silent = IsSilentAction(action);
  if (remove && SameFolder(ParentFolder(OwnExePath()), InstallFolder())) {
    int exitCode = 0;
    if (HandOverInstalledUninstaller(commandLine, silent, &exitCode)) return exitCode;
  }
  if (silent) {
    if (!IsElevated()) return RunElevated(ModeArgument(remove));
    return RunProcedure(remove);
  }
  return RunPage(instance, remove);
}
