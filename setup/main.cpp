// VelmoraDodududi-Setup.exe: installs the system (the platform when it is missing), removes it
// again and serves as its own uninstaller. Silent with "/S"; "/install" and "/douninstall" are
// the elevated copy's jobs.

#include <windows.h>
#include <objbase.h>

#include <string>

#include "setup/command_line.h"
#include "setup/elevation.h"
#include "setup/install.h"
#include "setup/install_layout.h"
#include "setup/setup_page.h"
#include "setup/uninstall.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "ui/app.h"

namespace {

constexpr int kWindowFailed = 1;

// The installed uninstaller must not run from the folder it deletes: it hands over to a copy
// of itself in TEMP. False when the copy could not be made (the run then goes on here).
bool HandOverToTempCopy(const std::wstring& commandLine, bool silent, int* exitCode) {
  const std::wstring copy = JoinPath(EnvironmentVariable(L"TEMP"), kUninstallCopyName);
  if (!CopyFileW(OwnExePath().c_str(), copy.c_str(), FALSE)) return false;
  DWORD code = 0;
  if (!RunProcess(copy, commandLine, silent, INFINITE, &code, nullptr, false)) {
    *exitCode = 1;
  } else {
    *exitCode = silent ? static_cast<int>(code) : 0;
  }
  return true;
}

int RunProcedure(bool remove) {
  if (remove) {
    DoUninstall();
    return 0;
  }
  return DoInstall();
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
  return page.result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR rawCommandLine, int) {
  // First of all: libraries load from the system folder only, never from the folder the setup
  // was downloaded to or the working folder, where anyone could have put a library of a
  // system name.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

  const std::wstring commandLine = rawCommandLine ? rawCommandLine : L"";
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  const SetupAction action = ChooseSetupAction(commandLine);
  if (action == SetupAction::Install) return DoInstall();
  if (action == SetupAction::DoUninstall) return RunProcedure(true);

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
