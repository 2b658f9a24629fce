/*
 * Builds argument lines for the platform's start program and runs it. The reload, terminate and
 * delete commands go through one helper that waits up to its own timeout and ignores the exit
 * code. RunInBox instead returns RunProcess's result and logs the full command line, adding the
 * exit code when it waited. Every command looks up the platform folder again, and does nothing (or
 * returns false) when that folder is empty.
 */
#include "shared/box_commands.h"

#include "shared/log.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/text.h"

namespace shared {

namespace {

// The start program is always looked for directly in the platform folder.
std::wstring StartProgram(const std::wstring& folder) { return folder + L"\\Portal.exe"; }

// A platform command whose outcome nobody looks at; the wait only bounds how long it may take.
void RunPortalCommand(const std::wstring& arguments, DWORD timeoutMs) {
  const std::wstring folder = PlatformFolder();
  if (folder.empty()) return;
  DWORD exitCode = 0;
  RunProcess(StartProgram(folder), arguments, true, timeoutMs, &exitCode, nullptr, true);
}

}  // namespace

std::wstring RunInBoxArguments(const std::wstring& boxName, const std::wstring& portalOptions,
                               const std::wstring& program, const std::wstring& arguments) {
  // For box "B", no options, program "C:\x.exe" and arguments "-a", this gives /box:B, a space,
  // the quoted program, a space and -a. Empty options or arguments add no extra space.
  std::wstring text = L"/box:" + boxName;
  if (!portalOptions.empty()) text += L" " + portalOptions;
  text += L" " + Quote(program);
  if (!arguments.empty()) text += L" " + arguments;
  return text;
}

void ReloadPlatformConfig() { RunPortalCommand(L"/reload", kReloadTimeoutMs); }

void TerminateBoxPrograms(const std::wstring& boxName) {
  RunPortalCommand(L"/box:" + boxName + L" /silent /terminate", kTerminateTimeoutMs);
}

void DeleteBoxContents(const std::wstring& boxName) {
  RunPortalCommand(L"/box:" + boxName + L" /silent delete_sandbox_silent", kDeleteBoxTimeoutMs);
}

bool RunInBox(const std::wstring& boxName, const std::wstring& portalOptions, const std::wstring& program,
              const std::wstring& arguments, bool wait, DWORD timeoutMs) {
  const std::wstring folder = PlatformFolder();
  if (folder.empty()) return false;
  const std::wstring portalArguments = RunInBoxArguments(boxName, portalOptions, program, arguments);
  DWORD exitCode = 0;
  // The result is whether RunProcess succeeded, not the program's exit code. The exit code is only
  // logged, and only when waiting.
  const bool result = RunProcess(StartProgram(folder), portalArguments, wait, timeoutMs, &exitCode, nullptr, false);
  std::wstring line = L"Portal.exe " + portalArguments;
  if (wait) line += L" -> " + std::to_wstring(exitCode);
  WriteLog(line);
  return result;
}

}  // namespace shared
