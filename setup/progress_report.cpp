#include "setup/progress_report.h"

#include <tlhelp32.h>

#include "shared/handles.h"
#include "ui/page.h"

using namespace shared;

namespace setup {

namespace {

DWORD ParentProcessId(DWORD child) {
  UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry = {sizeof entry};
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == child) return entry.th32ParentProcessID;
  }
  return 0;
}

HWND SetupPageOf(DWORD process, const wchar_t* title) {
  for (HWND window = FindWindowExW(nullptr, nullptr, ui::kPageClassName, title); window;
       window = FindWindowExW(nullptr, window, ui::kPageClassName, title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process) return window;
  }
  return nullptr;
}

}  // namespace

void ReportStep(HWND page, JobStep step, bool platformProgram) {
  if (page) PostMessageW(page, kJobStepMessage, static_cast<WPARAM>(step), platformProgram ? 1 : 0);
}

HWND StartingSetupPage(bool removal) {
  const wchar_t* title = removal ? L"Remove Velmora Dodududi" : L"Velmora Dodududi Setup";
  // Windows makes the process that asked for the elevation the parent of the elevated copy. An
  // elevated removal runs in a locked copy that the elevated process made, so the page may be
  // one generation further up.
  DWORD process = GetCurrentProcessId();
  for (int generation = 0; generation < 2; ++generation) {
    process = ParentProcessId(process);
    if (process == 0) return nullptr;
    if (HWND page = SetupPageOf(process, title)) return page;
  }
  return nullptr;
}

}  // namespace setup
