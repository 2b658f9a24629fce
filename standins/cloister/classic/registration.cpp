/*
 * Registers the installed platform with Windows and removes it again: an uninstall entry under
 * HKLM in the 64-bit view, whose commands run the uninstaller copy in the platform folder, and a
 * common start-menu folder with two shortcuts made through CreateShortcut. The removal functions
 * report whether the entry or folder is absent afterwards, not whether they deleted anything.
 */
#include "standins/cloister/classic/registration.h"

#include <windows.h>
#include <shlobj.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/cloister/classic/shortcut.h"
#include "standins/common/box_view.h"
#include "tests/support/scratch.h"

using namespace shared;

namespace standin {

namespace {

bool SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
  // The REG_SZ size counts the terminating null, so "ab" is stored as 6 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const wchar_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

}  // namespace

std::wstring ClassicUninstallCommand(const std::wstring& folder, bool quiet) {
  return Quote(JoinPath(folder, kClassicUninstallerName)) + (quiet ? L" /uninstall /S" : L" /uninstall");
}

bool WriteClassicUninstallEntry(const std::wstring& folder) {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClassicUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = SetString(key.Get(), L"DisplayName", kClassicDisplayName);
  // The call comes before "&& ok", so every value is written even after an earlier one fails, and
  // ok stays false once any write fails.
  ok = SetString(key.Get(), L"DisplayVersion", kClassicDisplayVersion) && ok;
  ok = SetString(key.Get(), L"DisplayIcon", JoinPath(folder, L"Portal.exe")) && ok;
  ok = SetString(key.Get(), L"InstallLocation", folder) && ok;
  ok = SetString(key.Get(), L"UninstallString", ClassicUninstallCommand(folder, false)) && ok;
  ok = SetString(key.Get(), L"QuietUninstallString", ClassicUninstallCommand(folder, true)) && ok;
  ok = SetDword(key.Get(), L"NoModify", 1) && ok;
  ok = SetDword(key.Get(), L"NoRepair", 1) && ok;
  return ok;
}

bool RemoveClassicUninstallEntry() {
  // ERROR_FILE_NOT_FOUND counts as success, so removing twice still reports true. KEY_WOW64_64KEY
  // matches the view used when writing.
  const LSTATUS status = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kClassicUninstallKey, KEY_WOW64_64KEY, 0);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::wstring ClassicStartMenuFolder() { return JoinPath(KnownFolder(FOLDERID_CommonPrograms), L"Cloister"); }

bool CreateClassicStartMenu(const std::wstring& folder) {
  const std::wstring menu = ClassicStartMenuFolder();
  if (!CreateFolders(menu)) return false;
  // Both shortcuts are attempted even when the first fails; the result is true only if both
  // succeed.
  const HRESULT portal = CreateShortcut(JoinPath(menu, kClassicPortalShortcut), JoinPath(folder, L"Portal.exe"), L"",
                                        L"Cloister sandbox platform");
  const HRESULT uninstall = CreateShortcut(JoinPath(menu, kClassicUninstallShortcut),
                                           JoinPath(folder, kClassicUninstallerName), L"/uninstall",
                                           L"Remove the Cloister sandbox platform");
  return SUCCEEDED(portal) && SUCCEEDED(uninstall);
}

bool RemoveClassicStartMenu() {
  const std::wstring menu = ClassicStartMenuFolder();
  // Returns true also when the folder never existed.
  if (FolderExists(menu)) testing_support::RemoveTree(menu);
  return !FolderExists(menu);
}

}  // namespace standin
