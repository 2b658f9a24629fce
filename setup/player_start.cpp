#include "setup/player_start.h"

#include <utility>

#include "shared/log.h"
#include "shared/paths.h"
#include "shared/text.h"

using namespace shared;

namespace setup {

namespace {

constexpr DWORD kTokenAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                               TOKEN_ADJUST_SESSIONID;

bool TokenIsElevated(HANDLE token) {
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return !GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) ||
         elevation.TokenIsElevated != 0;
}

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
  if (!DuplicateTokenEx(shellToken.Get(), kTokenAccess, nullptr, SecurityImpersonation, TokenPrimary, token.Put())) return {};
  return token;
}

// The unelevated token linked to this elevated process's, as a primary token; empty when this
// process is not elevated through a split token, or the linked token is handed out only for
// identification (as Windows does to callers without the trusted-computing-base privilege).
UniqueHandle LinkedUnelevatedToken() {
  UniqueHandle own;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Put())) return {};
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!GetTokenInformation(own.Get(), TokenElevationType, &type, sizeof type, &size) ||
      type != TokenElevationTypeFull) {
    return {};
  }
  TOKEN_LINKED_TOKEN linked = {};
  if (!GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof linked, &size)) return {};
  UniqueHandle linkedToken(linked.LinkedToken);
  UniqueHandle token;
  if (!DuplicateTokenEx(linkedToken.Get(), kTokenAccess, nullptr, SecurityImpersonation, TokenPrimary, token.Put()) ||
      TokenIsElevated(token.Get())) {
    return {};
  }
  return token;
}

// The process of a start, in its owner; the caller owns the thread's handle.
PlayerProcess Started(StartedAs as, const PROCESS_INFORMATION& info) {
  PlayerProcess started;
  started.as = as;
  started.process.Reset(info.hProcess);
  started.processId = info.dwProcessId;
  return started;
}

// Starts the program suspended with `token` and lets it run only when it really runs without
// raised rights: a system may start it with the caller's own token instead (Wine's
// CreateProcessWithTokenW does). The shell's token goes through CreateProcessWithTokenW, which
// needs only the impersonation privilege that administrators hold; the linked token through
// CreateProcessAsUserW, which Windows allows for a restricted form of the caller's own token.
PlayerProcess StartWithToken(StartedAs as, HANDLE token, const std::wstring& program, const std::wstring& folder) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::wstring line = Quote(program);  // the calls may write into it
  const BOOL made =
      as == StartedAs::Player
          ? CreateProcessWithTokenW(token, 0, program.c_str(), line.data(), CREATE_SUSPENDED, nullptr, folder.c_str(),
                                    &startup, &info)
          : CreateProcessAsUserW(token, program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                 nullptr, folder.c_str(), &startup, &info);
  if (!made) {
    WriteLog(L"could not start " + Quote(program) + L" with the desktop user's rights (error " +
             std::to_wstring(GetLastError()) + L")");
    return {};
  }
  const UniqueHandle thread(info.hThread);
  PlayerProcess started = Started(as, info);
  UniqueHandle startedToken;
  if (!OpenProcessToken(started.process.Get(), TOKEN_QUERY, startedToken.Put()) || TokenIsElevated(startedToken.Get())) {
    TerminateProcess(started.process.Get(), 1);
    WriteLog(L"could not start " + Quote(program) + L" with the desktop user's rights (it got raised rights)");
    return {};
  }
  ResumeThread(thread.Get());
  return started;
}

}  // namespace

PlayerProcess StartAsPlayer(const std::wstring& program) {
  const std::wstring folder = ParentFolder(program);
  const std::pair<StartedAs, UniqueHandle> tokens[] = {{StartedAs::Player, ShellUserToken()},
                                                       {StartedAs::Linked, LinkedUnelevatedToken()}};
  for (const auto& [as, token] : tokens) {
    if (!token) continue;
    PlayerProcess started = StartWithToken(as, token.Get(), program, folder);
    if (started.process) return started;
  }
  // No unelevated token to be had: the program gets this process's rights rather than not
  // running at all.
  const std::wstring commandLine = Quote(program);
  WriteLog(L"starting " + commandLine + L" with the setup's own rights: the desktop user's could not be had");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::wstring line = commandLine;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &info)) {
    WriteLog(L"could not start " + commandLine + L" (error " + std::to_wstring(GetLastError()) + L")");
    return {};
  }
  const UniqueHandle thread(info.hThread);
  return Started(StartedAs::ThisProcess, info);
}

}  // namespace setup
