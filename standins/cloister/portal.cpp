// Stand-in of the platform's start program: reloads settings, ends a box's programs, deletes a
// box's files, and runs programs inside a box.
#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/cloister/box_snapshot.h"
#include "standins/common/box_tag.h"
#include "standins/common/box_view.h"
#include "standins/common/command_line.h"
#include "standins/common/platform_files.h"

using namespace shared;

namespace {

// Exit code for a call naming no known action or an unusable box.
constexpr int kBadCall = 2;
// Exit code when the program could not be started. A started and waited program's own exit code is
// returned instead.
constexpr int kStartFailed = 1;
constexpr wchar_t kSteamKey[] = L"Software\\Valve\\Steam";

// Box names become folder and key names: only letters, digits and underscores are taken.
bool IsUsableBoxName(const std::wstring& box) {
  // Names are 1 to 32 characters long: "Test_1" passes, while "my box" and "a-b" fail.
  if (box.empty() || box.size() > 32) return false;
  for (wchar_t c : box) {
    const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
    if (!ok) return false;
  }
  return true;
}

// Collects every process whose tag names this box, compared case-insensitively. Untagged processes
// read an empty tag and never match a usable name. Portal's own process is skipped.
std::vector<DWORD> BoxProcessIds(const std::wstring& box) {
  std::vector<DWORD> ids;
  UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    if (ToLower(standin::TaggedBox(entry.th32ProcessID)) == ToLower(box)) ids.push_back(entry.th32ProcessID);
  }
  return ids;
}

void TerminateBox(const std::wstring& box) {
  // A few passes: a program may start another one while its siblings are being ended.
  for (int pass = 0; pass < 3; ++pass) {
    const std::vector<DWORD> ids = BoxProcessIds(box);
    if (ids.empty()) return;
    for (DWORD id : ids) {
      UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
      if (!process) continue;
      TerminateProcess(process.Get(), 1);
      // Up to five seconds per process, so it is gone before the next pass lists the box again.
      WaitForSingleObject(process.Get(), 5000);
    }
  }
}

int RunBoxed(const std::wstring& platformFolder, const std::wstring& box, const std::wstring& program,
             const std::wstring& arguments, bool hide, bool wait) {
  // Set in Portal's own environment so the started program inherits CLST_BOX, and any programs it
  // starts inherit it in turn.
  SetEnvironmentVariableW(L"CLST_BOX", box.c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (hide) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  // The program is quoted as the first word so a path with spaces stays whole. The arguments
  // follow unchanged.
  std::wstring commandLine = Quote(program);
  if (!arguments.empty()) commandLine += L" " + arguments;

  // Only one waited run at a time may lay a box's view over the computer's files.
  UniqueHandle lock;
  const std::wstring root = standin::BoxRoot(platformFolder, box);
  std::vector<standin::TrackedArea> areas;
  standin::FilesState original;
  standin::FilesState before;
  standin::RegistryState originalValues;
  standin::RegistryState beforeValues;
  // Only waited runs lay the box's view over the tracked file areas and the tracked registry key.
  // The original state is saved, the view applied, and the state after applying kept as the
  // baseline for the program's changes.
  if (wait) {
    // A named mutex shared by the Portal runs of this session. Waiting blocks until any other
    // waited run has put the computer back.
    lock.Reset(CreateMutexW(nullptr, FALSE, L"Local\\ClstStandin.BoxView"));
    WaitForSingleObject(lock.Get(), INFINITE);
    areas = standin::TrackedAreas();
    original = standin::TakeFilesState(areas);
    originalValues = standin::TakeRegistryState(kSteamKey);
    standin::ApplyBoxView(root, box, areas, kSteamKey);
    before = standin::TakeFilesState(areas);
    beforeValues = standin::TakeRegistryState(kSteamKey);
  }

  PROCESS_INFORMATION info = {};
  const std::wstring folder = ParentFolder(program);
  // Started suspended so the process is tagged before any of its code runs. Its working folder is
  // the program's folder, or Portal's own when the program has no folder part.
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info);
  // An unstarted program gives 1. A started run without /wait returns 0 at once.
  DWORD exitCode = started ? 0 : kStartFailed;
  if (started) {
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    standin::TagProcess(process.Get(), info.dwProcessId, box);
    ResumeThread(thread.Get());
    if (wait) {
      WaitForSingleObject(process.Get(), INFINITE);
      GetExitCodeProcess(process.Get(), &exitCode);
    }
  }
  // After the program ends, its differences from the baseline are saved into the box. Then the
  // original files and registry values are restored, so the computer is as before and the box
  // keeps the changes. This also runs when the start failed, and the mutex is released last.
  if (wait) {
    standin::SaveChangesToBox(root, before, standin::TakeFilesState(areas));
    standin::SaveRegistryChangesToBox(box, kSteamKey, beforeValues, standin::TakeRegistryState(kSteamKey));
    standin::RestoreFiles(original, areas);
    standin::RestoreRegistry(kSteamKey, originalValues);
    ReleaseMutex(lock.Get());
  }
  return static_cast<int>(exitCode);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring folder = standin::OwnModuleFolder();
  const std::wstring arguments = standin::OwnArguments();
  standin::AppendCallLog(folder, L"Portal.exe", arguments);
  standin::AppendWorkingFolder(folder, L"Portal.exe");
  standin::HangIfAsked(folder, L"Portal.exe");

  const std::vector<standin::Word> words = standin::SplitWords(arguments);
  if (words.empty()) return kBadCall;
  const std::wstring& first = words[0].text;
  if (first == L"/reload") return 0;  // the stand-in reads its settings afresh at every call
  // open_agent: calls need no work beyond the log entry and the optional hang.
  if (StartsWithNoCase(first, L"open_agent:")) return 0;
  if (!StartsWithNoCase(first, L"/box:")) return kBadCall;
  // The box is the text after the five characters of "/box:", so "/box:Test" gives "Test".
  const std::wstring box = first.substr(5);
  if (!IsUsableBoxName(box)) return kBadCall;

  bool hide = false;
  bool wait = false;
  bool terminate = false;
  size_t next = 1;
  // Options are the words after the box that start with '/'. Unknown ones are skipped, and the
  // first other word ends them. For "/box:T /wait /hide_window C:\x.exe -a", wait and hide are set
  // and next points at "C:\x.exe".
  for (; next < words.size() && !words[next].text.empty() && words[next].text[0] == L'/'; ++next) {
    const std::wstring option = ToLower(words[next].text);
    if (option == L"/hide_window") hide = true;
    if (option == L"/wait") wait = true;
    if (option == L"/terminate") terminate = true;
  }
  // Deleting a box takes precedence over /terminate and ignores /wait and /hide_window.
  if (next < words.size() && words[next].text == L"delete_sandbox_silent") {
    standin::RemoveBoxContents(folder, box);
    return 0;
  }
  if (terminate) {
    // Slows only the ending of a box's programs, leaving the runs of programs in boxes quick.
    standin::HangIfAsked(folder, L"Portal.exe /terminate");
    TerminateBox(box);
    return 0;
  }
  // A call with no program after the options is refused. Everything after the program word is
  // passed to it as its arguments.
  if (next >= words.size()) return kBadCall;
  return RunBoxed(folder, box, words[next].text, standin::RestAfter(arguments, words[next].end), hide, wait);
}
