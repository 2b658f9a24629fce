/*
 * Runs one update check from the command line and turns its outcome into exit code 0, 1 or 3.
 */
#include "launcher/update/check_command.h"

#include "launcher/console_output.h"
#include "launcher/launch_options.h"
#include "launcher/update/update_check.h"
#include "shared/log.h"
#include "shared/settings.h"

using namespace shared;

namespace launcher {

bool IsCheckUpdateRun(const std::wstring& commandLine) { return HasLauncherOption(commandLine, kCheckUpdateOption); }

int RunCheckUpdateCommand() {
  // The switch stands for every look, this one too: turned off, nothing is sent.
  if (!LoadSettings().checkForUpdates) {
    WriteLog(L"update check: turned off; nothing sent");
    WriteToConsole(L"The check for new versions is turned off (\"Look for a new version once a day\"); nothing "
                   L"was sent.\r\n");
    return kCheckTurnedOff;
  }
  // Setups left by earlier runs go before the look, and the one this look holds goes after its
  // line is printed. As a result, the command keeps no download.
  const UpdateSource source = BuiltInUpdateSource();
  RemoveLeftoverSetups(source.downloadFolder);
  HeldSetup setup;
  const UpdateCheckResult result = CheckForUpdate(source, UtcClockSeconds(), ReadRefusedUpdateVersion(), &setup);
  WriteToConsole(result.logLine + L"\r\n");
  RemoveHeldSetup(setup);
  // ready means a newer version was found and checked.
  return result.ready ? kCheckFoundVersion : kCheckFoundNothing;
}

}  // namespace launcher
