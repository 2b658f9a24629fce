#include <windows.h>
#include <shlobj.h>

#include "launcher/stall_check.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/paths.h"
#include "shared/steam.h"

using namespace shared;

namespace launcher {

StallCheck CheckBoxSteamStall(int n) {
  const std::wstring root = BoxRootFolder(BoxName(n));
  const std::wstring steam = SteamFolder();
  if (root.empty() || steam.empty()) return {};
  // The box keeps its own copy of Steam's folder, and so of the logs its Steam writes.
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  return CheckSteamLogsForStall(MapIntoBox(root, steam + L"\\logs\\console_log.txt", profile),
                                MapIntoBox(root, steam + L"\\logs\\service_log.txt", profile));
}

}  // namespace launcher
