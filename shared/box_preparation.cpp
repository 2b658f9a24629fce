#include "shared/box_preparation.h"

#include <windows.h>
#include <shlobj.h>

#include "shared/box_names.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/settings.h"
#include "shared/steam.h"

namespace shared {

namespace {

// Steam keeps machine sign-in tokens in files "ssfn..." directly in its folder; folders of
// that name and files further down are not Steam's tokens and are left alone.
void DeleteSignInTokens(const std::wstring& steam) {
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW((steam + L"\\ssfn*").c_str(), &data));
  if (!find) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    DeleteFileW((steam + L"\\" + data.cFileName).c_str());
  } while (FindNextFileW(find.Get(), &data));
}

void ForgetAutoLogin() {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  const wchar_t empty[] = L"";
  RegSetValueExW(key.Get(), L"AutoLoginUser", 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), sizeof empty);
  const DWORD remember = 1;
  RegSetValueExW(key.Get(), L"RememberPassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&remember),
                 sizeof remember);
}

}  // namespace

bool IsPreparableBox(const std::wstring& boxName) {
  const int number = BoxNumber(boxName);
  return number >= 2 && number <= 9;
}

bool PrepareBoxSteam() {
  // Everything below deletes Steam's sign-in wherever this process looks: only the platform
  // keeps that inside a box. Started any other way (by hand, or with the option typed into a
  // shortcut) it would wipe the computer's own sign-ins, so the platform is asked first; a
  // platform that cannot tell counts as no box.
  if (!IsPreparableBox(ProcessBoxName(GetCurrentProcessId()))) return false;
  const std::wstring steam = SteamFolder();
  if (!steam.empty()) {
    DeleteFileW((steam + L"\\config\\loginusers.vdf").c_str());
    DeleteFileW((steam + L"\\config\\config.vdf").c_str());
    DeleteSignInTokens(steam);
  }
  DeleteFileW((KnownFolder(FOLDERID_LocalAppData) + L"\\Steam\\local.vdf").c_str());
  ForgetAutoLogin();
  const std::wstring marker = BoxReadyMarkerPath();
  CreateFolders(ParentFolder(marker));
  return WriteWholeFile(marker, kBoxReadyMarkerText);
}

}  // namespace shared
