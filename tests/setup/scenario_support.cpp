#include "tests/setup/scenario_support.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "standins/steam/install.h"
#include "tests/support/scratch.h"
#include "ui/com.h"

using namespace shared;

namespace setup_testing {

std::wstring SetupExePath() { return ParentFolder(standin::StandinProgramsFolder()) + L"\\VelmoraDodududi-Setup.exe"; }
std::wstring DeclinedSetupExePath() {
  return testing_support::TestProgramFolder() + L"\\VelmoraDodududi-Setup-Declined.exe";
}

std::wstring PromptedSetupExePath() {
  return testing_support::TestProgramFolder() + L"\\VelmoraDodududi-Setup-Prompted.exe";
}

std::wstring NextSetupExePath() { return testing_support::TestProgramFolder() + L"\\VelmoraDodududi-Setup-Next.exe"; }

std::wstring BrokenSetupExePath() {
  return testing_support::TestProgramFolder() + L"\\VelmoraDodududi-Setup-Broken.exe";
}

std::wstring HungSetupExePath() { return testing_support::TestProgramFolder() + L"\\VelmoraDodududi-Setup-Hung.exe"; }

long RunSetup(const std::wstring& exe, const std::wstring& arguments, const std::wstring& workingFolder) {
  // Quoted so a path with spaces stays one word.
  std::wstring commandLine = Quote(exe);
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  // With no application name, CreateProcessW takes the program from the command line and may write
  // into that buffer, hence the non-const data().
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
    return -1;
  }
  // Wrapped so both handles are closed on every return below.
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // 600000 ms is ten minutes; on a timeout the program is left running and -1 is returned.
  if (WaitForSingleObject(process.Get(), 600000) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<long>(code);
}

standin::SteamInstall InstallSteamAndGame() {
  // Every scenario gets the same world folder and account.
  return standin::InstallStandinSteam(L"C:\\VelmoraWorld", L"usual.account");
}

std::wstring GameFolder() { return FindGameFolder(); }

Shortcut ReadShortcut(const std::wstring& linkPath) {
  Shortcut shortcut;
  ui::UniqueCom<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put())))) {
    return shortcut;
  }
  ui::UniqueCom<IPersistFile> file;
  // The shortcut file is loaded through the link object's IPersistFile, after which the link's
  // getters read it.
  if (FAILED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
      FAILED(file.Get()->Load(linkPath.c_str(), STGM_READ))) {
    return shortcut;
  }
  wchar_t text[MAX_PATH * 2] = {};
  // Set as soon as the file loads, even if some fields below cannot be read.
  shortcut.found = true;
  // SLGP_RAWPATH returns the target as stored, without expanding environment variables.
  if (SUCCEEDED(link.Get()->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) shortcut.target = text;
  // Cleared between calls so a failed getter cannot leave the previous field's text behind.
  text[0] = 0;
  if (SUCCEEDED(link.Get()->GetWorkingDirectory(text, MAX_PATH * 2))) shortcut.workingFolder = text;
  text[0] = 0;
  if (SUCCEEDED(link.Get()->GetDescription(text, MAX_PATH * 2))) shortcut.description = text;
  return shortcut;
}

std::vector<std::wstring> KeyValues(const std::wstring& subkey) {
  std::vector<std::wstring> values;
  UniqueKey key;
  // The 64-bit view is read, whatever the bitness of the test process.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) != ERROR_SUCCESS) {
    return values;
  }
  // Values are enumerated by index until RegEnumValueW fails, which ends the list.
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    BYTE data[4096] = {};
    // The zeroed buffer and the two bytes held back mean a string that fills the buffer still ends
    // in a zero character.
    DWORD dataLength = sizeof data - 2;
    DWORD type = 0;
    if (RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
    if (type == REG_DWORD) {
      // A number becomes "name=#n", e.g. "=#5000"; any other type is read as text.
      values.push_back(std::wstring(name) + L"=#" + std::to_wstring(*reinterpret_cast<DWORD*>(data)));
    } else {
      values.push_back(std::wstring(name) + L"=" + reinterpret_cast<const wchar_t*>(data));
    }
  }
  return values;
}

bool KeyExists(const std::wstring& subkey) {
  UniqueKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) == ERROR_SUCCESS;
}

std::vector<std::wstring> TempEntries(const std::wstring& stem) { return EntriesIn(EnvironmentVariable(L"TEMP"), stem); }

std::vector<std::wstring> EntriesIn(const std::wstring& folder, const std::wstring& stem) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data = {};
  // The pattern stem + "*" matches names that begin with the stem; files and folders alike are
  // listed.
  UniqueFind find(FindFirstFileW(JoinPath(folder, stem + L"*").c_str(), &data));
  // When nothing matches there is no handle, and the list is empty.
  if (!find) return names;
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileW(find.Get(), &data));
  return names;
}

bool ServiceRunning(const std::wstring& name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  // The service is opened only when the manager could be; otherwise it counts as absent.
  UniqueService service(manager ? OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS) : nullptr);
  SERVICE_STATUS status = {};
  // False when the service cannot be opened, its status cannot be read, or it is in any state
  // other than running.
  return service && QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

bool ServiceExists(const std::wstring& name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(manager ? OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS) : nullptr);
  // A service that cannot be opened with query rights counts as absent.
  return static_cast<bool>(service);
}

}  // namespace setup_testing
