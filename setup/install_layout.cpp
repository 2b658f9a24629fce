/*
 * Builds the values that describe the installed system: the install folder under Program Files,
 * the product version compiled in, the uninstall entry's values, and the size in kilobytes of the
 * installed files that the entry shows.
 */
#include "setup/install_layout.h"

#include <shlobj.h>

#include "shared/paths.h"
#include "shared/text.h"
#include "velmora_version.h"

using namespace shared;

namespace setup {

std::wstring InstallFolder() { return JoinPath(KnownFolder(FOLDERID_ProgramFiles), L"Velmora Dodududi"); }

std::wstring OwnProductVersion() { return kProductVersion; }

std::vector<RegistryValue> UninstallEntryValues(const std::wstring& installFolder, DWORD estimatedSizeKb) {
  return UninstallEntryValues(installFolder, estimatedSizeKb, kProductVersion);
}

std::vector<RegistryValue> UninstallEntryValues(const std::wstring& installFolder, DWORD estimatedSizeKb,
                                                const std::wstring& version) {
  // Quoted because the install folder's path holds spaces; the quiet form adds /S to the same
  // command.
  const std::wstring uninstaller = Quote(JoinPath(installFolder, kUninstallerFileName));
  return {
      {L"DisplayName", REG_SZ, L"Velmora Dodududi (two Velmora Chronicles characters at once)"},
      {L"DisplayIcon", REG_SZ, JoinPath(installFolder, kLauncherFileName)},
      {L"DisplayVersion", REG_SZ, version},
      {L"Publisher", REG_SZ, L"Lantern Fellowship"},
      {L"InstallLocation", REG_SZ, installFolder},
      {L"UninstallString", REG_SZ, uninstaller + L" /uninstall"},
      {L"QuietUninstallString", REG_SZ, uninstaller + L" /uninstall /S"},
      {L"NoModify", REG_DWORD, {}, 1},
      {L"NoRepair", REG_DWORD, {}, 1},
      {L"EstimatedSize", REG_DWORD, {}, estimatedSizeKb},
  };
}

DWORD KilobytesFor(unsigned long long bytes) {
  // Rounds up: 1025 bytes give 1 + 1 = 2, 1024 give 1 and 0 give 0; anything past 0xFFFFFFFF
  // kilobytes is capped there.
  const unsigned long long kb = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kb);
}

DWORD InstalledSizeKb(const std::wstring& installFolder) {
  unsigned long long bytes = 0;
  for (const wchar_t* name : {kLauncherFileName, kNoticesFileName, kUninstallerFileName}) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(JoinPath(installFolder, name).c_str(), GetFileExInfoStandard, &data)) continue;
    // A folder bearing one of the file names adds nothing, nor does a file whose attributes cannot
    // be read.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    bytes += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return KilobytesFor(bytes);
}

}  // namespace setup
