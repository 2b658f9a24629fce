#include "setup/player_start.h"

#include "shared/log.h"
#include "shared/paths.h"
#include "shared/text.h"

using namespace shared;

namespace setup {

namespace {

// The desktop shell's token, as a primary token for a new process; empty when there is no shell
// window (no one signed in at this desktop) or its process or token cannot be opened.
UniqueHandle ShellUserToken() {
  HWND shell = GetShellWindow();
  DWORD shellProcessId = 0;
  if (!shell || !GetWindowThreadProcessId(shell, &shellProcessId) || shellProcessId == 0) return {};
  UniqueHandle shellProcess(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId));
  UniqueHandle shellToken;
  if (!shellProcess || !OpenProcessToken(shellProcess.Get(), TOKEN_DUPLICATE, shellToken.Put())) return {};
  UniqueHandle token;
  constexpr DWORD kAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                            TOKEN_ADJUST_SESSIONID;
  if (!DuplicateTokenEx(shellToken.Get(), kAccess, nullptr, SecurityImpersonation, TokenPrimary, token.Put())) return {};
  return token;
}

PlayerProcess Started(StartedAs as, const PROCESS_INFORMATION& info) {
  PlayerProcess started;
  started.as = as;
  started.process.Reset(info.hProcess);
  started.processId = info.dwProcessId;
  UniqueHandle thread(info.hThread);
  return started;
}

}  // namespace

PlayerProcess StartAsPlayer(const std::wstring& program) {
  const std::wstring folder = ParentFolder(program);
  std::wstring commandLine = Quote(program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  UniqueHandle token = ShellUserToken();
  if (token) {
    std::wstring line = commandLine;  // the call may write into it
    if (CreateProcessWithTokenW(token.Get(), 0, program.c_str(), line.data(), 0, nullptr, folder.c_str(), &startup,
                                &info)) {
      return Started(StartedAs::Player, info);
    }
    WriteLog(L"could not start " + commandLine + L" with the desktop user's rights (error " +
             std::to_wstring(GetLastError()) + L")");
  }
  // No shell's token to be had (no shell, or its process closed to us): the program gets this
  // process's rights rather than not running at all.
  WriteLog(L"starting " + commandLine + L" with the setup's own rights: the desktop user's could not be had");
  std::wstring line = commandLine;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &info)) {
    WriteLog(L"could not start " + commandLine + L" (error " + std::to_wstring(GetLastError()) + L")");
    return {};
  }
  return Started(StartedAs::ThisProcess, info);
}

}  // namespace setup
