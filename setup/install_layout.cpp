#include "setup/install_layout.h"

#include <shlobj.h>

#include "shared/paths.h"
#include "shared/text.h"
#include "velmora_version.h"

std::wstring InstallFolder() { return JoinPath(KnownFolder(FOLDERID_ProgramFiles), L"Velmora Dodududi"); }

std::vector<RegistryValue> UninstallEntryValues(const std::wstring& installFolder) {
  const std::wstring uninstaller = Quote(JoinPath(installFolder, kUninstallerFileName));
  return {
      {L"DisplayName", REG_SZ, L"Velmora Dodududi (two Velmora Chronicles characters at once)"},
      {L"DisplayIcon", REG_SZ, JoinPath(installFolder, kLauncherFileName)},
      {L"DisplayVersion", REG_SZ, kProductVersion},
      {L"Publisher", REG_SZ, L"Lantern Fellowship"},
      {L"InstallLocation", REG_SZ, installFolder},
      {L"UninstallString", REG_SZ, uninstaller + L" /uninstall"},
      {L"QuietUninstallString", REG_SZ, uninstaller + L" /uninstall /S"},
      {L"NoModify", REG_DWORD, {}, 1},
      {L"NoRepair", REG_DWORD, {}, 1},
      {L"EstimatedSize", REG_DWORD, {}, 4096},
  };
}
