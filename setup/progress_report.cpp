#include "setup/progress_report.h"

#include <tlhelp32.h>

#include "shared/handles.h"
#include "ui/page.h"

using namespace shared;

namespace setup {

namespace {

DWORD ParentProcessId() {
  UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry = {sizeof entry};
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

}  // namespace

void ReportStep(HWND page, JobStep step, bool platformProgram) {
  if (page) PostMessageW(page, kJobStepMessage, static_cast<WPARAM>(step), platformProgram ? 1 : 0);
}

HWND StartingSetupPage(bool removal) {
  // Windows makes the process that asked for the elevation the parent of the elevated copy.
  const DWORD parent = ParentProcessId();
  if (parent == 0) return nullptr;
  const wchar_t* title = removal ? L"Remove Velmora Dodududi" : L"Velmora Dodududi Setup";
  for (HWND window = FindWindowExW(nullptr, nullptr, ui::kPageClassName, title); window;
       window = FindWindowExW(nullptr, window, ui::kPageClassName, title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == parent) return window;
  }
  return nullptr;
}

}  // namespace setup
