#include "standins/cloister/install.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwctype>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/cloister/classic/control.h"
#include "standins/cloister/classic/registration.h"
#include "standins/cloister/placing.h"
#include "standins/cloister/platform_layout.h"
#include "standins/common/box_view.h"
#include "standins/common/platform_files.h"
#include "tests/support/scratch.h"

using namespace shared;

namespace standin {

namespace {

// A program in use cannot be replaced; one that already holds the same bytes needs no copy.
bool CopyProgram(const std::wstring& from, const std::wstring& to) {
  // An existing target is overwritten. When that fails, the copy still counts as done if the
  // target already holds the source's bytes. An empty or unreadable source never counts as a
  // match.
  if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
  const std::string source = FileBytes(from);
  return !source.empty() && FileBytes(to) == source;
}

// Splits the text at CRLF pairs. A missing or empty file gives no lines, and a final CRLF adds no
// empty line: "a\r\nb\r\n" gives "a" and "b", and the loop stops when pos reaches 6. A lone LF
// stays inside its line.
std::vector<std::wstring> ReadLines(const std::wstring& path) {
  std::vector<std::wstring> lines;
  const std::wstring text = ReadTextFile(path);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

}  // namespace

std::wstring StandinProgramsFolder() {
  // A value starting with '/' is taken as a path on drive Z:, after NormalizePath. Any other value
  // is ignored, and the folder two levels above this program is used instead: a test at
  // build\tests\t.exe gives build\bin\standins.
  const std::wstring build = EnvironmentVariable(L"VELMORA_BUILD_DIR");
  if (!build.empty() && build[0] == L'/') return L"Z:" + NormalizePath(build) + L"\\bin\\standins";
  return JoinPath(ParentFolder(ParentFolder(OwnExePath())), L"bin\\standins");
}

bool InstallStandinPlatform(const std::wstring& folder) {
  // The service is stopped first so its running ClstSvc.exe ends and can be overwritten. The
  // result is ignored because a service that is not yet registered makes the stop return false.
  StopStandinService();
  if (!CreateFolders(folder)) return false;
  const std::wstring source = StandinProgramsFolder();
  // Stops at the first program that cannot be placed. Copies already made stay in the folder, and
  // the service is not registered.
  for (const wchar_t* program : kStandinPlatformPrograms) {
    if (!CopyProgram(JoinPath(source, program), JoinPath(folder, program))) return false;
  }
  // Deleted after copying so each install starts with an empty call log and no settings or control
  // entries. A missing file is not an error.
  DeleteFileW(CallLogPath(folder).c_str());
  DeleteFileW(SettingsIniPath(folder).c_str());
  DeleteFileW(ControlIniPath(folder).c_str());
  return RegisterStandinService(folder);
}

namespace {

// A case-insensitive prefix test that also needs a backslash right after the folder. So
// "C:\Program Files\Cloister2\x.exe" does not match "C:\Program Files\Cloister", and neither does
// the folder path itself. A folder given with a trailing backslash never matches.
bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  if (path.size() <= folder.size() || path[folder.size()] != L'\\') return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (std::towlower(path[i]) != std::towlower(folder[i])) return false;
  }
  return true;
}

// A platform program that an earlier test left running (a hung stand-in, a waiting Portal.exe)
// holds its file, and the folder could then not be removed or installed again cleanly: such
// programs are ended, each by its own process id, before the platform is taken away.
void EndProgramsRunningFrom(const std::wstring& folder) {
  UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    // This process is skipped so the calling test is never ended, even when it runs from the
    // folder.
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    // Processes that cannot be opened with these rights are passed over.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    // length goes in as the buffer size and comes back as the path's length without its
    // terminator.
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &length)) continue;
    if (!StartsWithFolder(std::wstring(image, length), folder)) continue;
    TerminateProcess(process.Get(), 1);
    // Waits up to five seconds so the process's files are released before the folder is removed. A
    // timeout is not reported.
    WaitForSingleObject(process.Get(), 5000);
  }
}

}  // namespace

bool UninstallStandinPlatform(const std::wstring& folder) {
  // Programs are ended before the service and folder go, since a running image keeps its file.
  EndProgramsRunningFrom(folder);
  const bool removed = RemoveStandinService();
  if (FolderExists(folder)) testing_support::RemoveTree(folder);
  const bool menuGone = RemoveClassicStartMenu();
  const bool entryGone = RemoveClassicUninstallEntry();
  // Every step runs even when an earlier one failed. The result is true only when all four are
  // done.
  return removed && !FolderExists(folder) && menuGone && entryGone;
}

std::vector<std::wstring> ReadCallLog(const std::wstring& folder) { return ReadLines(CallLogPath(folder)); }

void ClearCallLog(const std::wstring& folder) { DeleteFileW(CallLogPath(folder).c_str()); }

// An empty value removes the entry instead of writing an empty one.
bool SetStandinControl(const std::wstring& section, const std::wstring& name, const std::wstring& value,
                       const std::wstring& folder) {
  return value.empty() ? RemoveIniValue(ControlIniPath(folder), section, name)
                       : WriteIniValue(ControlIniPath(folder), section, name, value);
}

std::wstring ClassicInstallerPath() { return JoinPath(StandinProgramsFolder(), L"CloisterClassicStandin.exe"); }

bool SetClassicInstallerControl(const std::wstring& name, const std::wstring& value) {
  // Removing needs no folder. Writing first creates the Classic data folder, which
  // ClearClassicInstallerRecords may have removed.
  if (value.empty()) return RemoveIniValue(ClassicControlPath(), L"Fail", name);
  return CreateFolders(ClassicStandinDataFolder()) && WriteIniValue(ClassicControlPath(), L"Fail", name, value);
}

std::vector<std::wstring> ReadClassicInstallerLog() { return ReadLines(ClassicRunLogPath()); }

void ClearClassicInstallerRecords() {
  DeleteFileW(ClassicControlPath().c_str());
  DeleteFileW(ClassicRunLogPath().c_str());
  // RemoveDirectoryW removes only an empty folder, so the folder stays while other files remain in
  // it.
  RemoveDirectoryW(ClassicStandinDataFolder().c_str());
}

}  // namespace standin
