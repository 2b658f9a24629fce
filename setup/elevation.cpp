#include "setup/elevation.h"

#include <shellapi.h>

#include "shared/handles.h"
#include "shared/paths.h"

using namespace shared;

namespace setup {

// VELMORA_DECLINED_ELEVATION is set only in a test build of the setup program: every process
// under Wine already runs elevated and no prompt ever comes up there, so that build behaves as
// a user's unelevated process whose elevation prompt is answered with No.
// VELMORA_PROMPTED_ELEVATION is set only in another test build, which behaves as a user's
// unelevated process whose prompt is answered with Yes: what it starts "elevated" (and what
// that starts in turn) counts as elevated, the rest does not. The shipped program has no way
// to be told either at run time.
#ifdef VELMORA_PROMPTED_ELEVATION
constexpr wchar_t kPromptedVariable[] = L"VELMORA_TEST_ELEVATED";
#endif

bool IsElevated() {
#if defined(VELMORA_DECLINED_ELEVATION)
  return false;
#elif defined(VELMORA_PROMPTED_ELEVATION)
  return !EnvironmentVariable(kPromptedVariable).empty();
#else
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
#endif
}

OwnFileHold HoldOwnFile() {
  const std::wstring self = OwnExePath();
  OwnFileHold hold;
  hold.file.Reset(CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  hold.folder.Reset(CreateFileW(ParentFolder(self).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
  return hold;
}

namespace {

// ShellExecuteExW with "runas": the started process, or null with the error left for
// GetLastError.
HANDLE StartElevatedCopy(const std::wstring& arguments) {
#ifdef VELMORA_DECLINED_ELEVATION
  (void)arguments;
  SetLastError(ERROR_CANCELLED);
  return nullptr;
#else
  const std::wstring self = OwnExePath();
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = L"runas";
  info.lpFile = self.c_str();
  info.lpParameters = arguments.c_str();
  info.nShow = SW_HIDE;
#ifdef VELMORA_PROMPTED_ELEVATION
  SetEnvironmentVariableW(kPromptedVariable, L"1");  // the started process inherits it
  const BOOL started = ShellExecuteExW(&info);
  SetEnvironmentVariableW(kPromptedVariable, nullptr);
  if (!started) return nullptr;
#else
  if (!ShellExecuteExW(&info)) return nullptr;
#endif
  if (!info.hProcess) SetLastError(ERROR_INVALID_HANDLE);  // started, but no process to wait for
  return info.hProcess;
#endif
}

}  // namespace

int RunElevated(const std::wstring& arguments) {
  UniqueHandle process(StartElevatedCopy(arguments));
  if (!process) return ElevationStartFailure(GetLastError());
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) return kElevationFailed;
  return static_cast<int>(code);
}

}  // namespace setup
