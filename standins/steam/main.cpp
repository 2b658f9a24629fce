// Stand-in of Steam for the tests and the demo. One program, three roles by its own file name:
// steam.exe is the client; copies named like Steam's helper processes only live as long as the
// client that started them. As a client it honours "-silent -applaunch 604118" and
// "steam://install/604118", and does what the scenario file says (see scenario.h). Inside a
// box (Portal.exe sets CLST_BOX) its files, registry values, process and windows are the box's.

#include <windows.h>

#include <cwchar>
#include <string>

#include "shared/paths.h"
#include "shared/text.h"
#include "standins/common/box_tag.h"
#include "standins/common/command_line.h"
#include "standins/steam/scenario.h"
#include "standins/steam/steam_files.h"
#include "standins/steam/steam_windows.h"

using namespace shared;

namespace {

void StartHelper(const std::wstring& folder, const std::wstring& name) {
  std::wstring commandLine = L"\"" + JoinPath(folder, name) + L"\" --parent=" + std::to_wstring(GetCurrentProcessId());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// A helper lives until the client that started it ends.
int RunHelper(const std::wstring& arguments) {
  const size_t at = arguments.find(L"--parent=");
  if (at == std::wstring::npos) return 0;
  const DWORD parentId = static_cast<DWORD>(std::wcstoul(arguments.c_str() + at + 9, nullptr, 10));
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, parentId);
  if (!parent) return 0;
  WaitForSingleObject(parent, INFINITE);
  CloseHandle(parent);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  standin::TagOwnProcess();
  const std::wstring exe = OwnExePath();
  const std::wstring folder = ParentFolder(exe);
  const std::wstring arguments = standin::OwnArguments();
  if (ToLower(exe.substr(folder.size() + 1)) != L"steam.exe") return RunHelper(arguments);

  LogEvent(folder, L"started " + arguments);
  if (arguments.find(L"steam://install/604118") != std::wstring::npos) {
    LogEvent(folder, L"install page 604118");
    return 0;
  }
  SteamRun run;
  run.folder = folder;
  run.scenario = ReadScenario(ScenarioPath(folder), standin::CurrentBox());
  run.launchGame = arguments.find(L"-applaunch 604118") != std::wstring::npos;
  for (const std::wstring& helper : run.scenario.helpers) StartHelper(folder, helper);
  LogService(folder, L"Steam service: client connected", 0);
  if (!StartSteamWindows(instance, &run)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
