#pragma once
// Installing the stand-in platform from the payload and removing it again, as the Classic
// installer and its uninstaller do. Both run without questions; the program asks first when
// it was not started with "/S".

#include <string>

#include "standins/cloister/classic/control.h"

namespace standin {

// Exit codes of the Classic installer (a control file's [Fail] ExitCode comes on top).
enum ClassicExit : int {
  kClassicDone = 0,
  kClassicBadCall = 1,
  kClassicCancelled = 2,
  kClassicFilesFailed = 3,
  kClassicServiceFailed = 4,
  kClassicRegistrationFailed = 5,
  kClassicNotRemoved = 6,
};

// 64-bit Program Files + "\Cloister".
std::wstring ClassicInstallFolder();

// Files, uninstaller, service (started unless the control says otherwise), start-menu folder
// and uninstall entry. Needs COM on the calling thread (the shortcuts).
int InstallClassic(const std::wstring& folder, const ClassicControl& control);
// Service, folder, start-menu folder and uninstall entry; returns when all of it is gone from
// the caller's view (kClassicDone) or could not be removed (kClassicNotRemoved). A running
// uninstaller inside the folder first moves itself out to TEMP and has that copy deleted at
// the next restart.
int UninstallClassic(const std::wstring& folder);

}  // namespace standin
