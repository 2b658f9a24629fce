/*
 * Places the control file and the run log in ClstStandin under ProgramData. ReadClassicControl
 * turns the control file into a ClassicControl, and AppendClassicRunLog adds one line per call to
 * the log, creating the folder first.
 */
#include "standins/cloister/classic/control.h"

#include <windows.h>

#include <cwchar>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/common/platform_files.h"

using namespace shared;

namespace standin {

std::wstring ClassicStandinDataFolder() { return JoinPath(KnownFolder(FOLDERID_ProgramData), L"ClstStandin"); }
std::wstring ClassicControlPath() { return JoinPath(ClassicStandinDataFolder(), L"classic-installer.ini"); }
std::wstring ClassicRunLogPath() { return JoinPath(ClassicStandinDataFolder(), L"classic-installer.log"); }

ClassicControl ReadClassicControl() {
  ClassicControl control;
  const std::wstring path = ClassicControlPath();
  // Without a control file, the defaults hold: no failure and a startable service.
  if (!FileExists(path)) return control;
  // wcstoul gives 0 for an empty or non-numeric value, which means no failure; "7" gives exit code
  // 7.
  control.failExitCode = std::wcstoul(ReadIniValue(path, L"Fail", L"ExitCode").c_str(), nullptr, 10);
  // Only the exact text "0" makes the service unstartable; any other text, including an empty one,
  // keeps it startable.
  control.serviceStartable = ReadIniValue(path, L"Fail", L"ServiceStartable") != L"0";
  return control;
}

void AppendClassicRunLog(const std::wstring& line) {
  CreateFolders(ClassicStandinDataFolder());
  // OPEN_ALWAYS creates the log on first use, and FILE_APPEND_DATA places every write at its end.
  UniqueFile file(CreateFileW(ClassicRunLogPath().c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string bytes = WideToUtf8(line) + "\r\n";
  DWORD written = 0;
  WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace standin
