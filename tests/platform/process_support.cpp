/*
 * Helpers the process tests share: they locate the child program, start processes, poll for them
 * and end them by id, and read the shared log file by byte offset. To check logging, a test
 * records LogSize before acting and then reads only the lines appended since, using LogLinesSince
 * and LogMessage.
 */
#include "tests/platform/process_support.h"

#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/process.h"
#include "shared/text.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace platform_tests {

std::wstring ChildProgram() { return JoinPath(testing_support::TestProgramFolder(), L"platform_child.exe"); }

// If the process cannot be opened, for example because it has already gone, this returns silently.
// The wait of up to ten seconds lets a later ListProcessIds call no longer see it.
void EndProcess(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) return;
  TerminateProcess(process.Get(), 1);
  WaitForSingleObject(process.Get(), 10000);
}

// An id that cannot be opened counts as not running; a zero-timeout wait times out only while the
// process is alive.
bool IsProcessRunning(DWORD processId) {
  UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  return process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// The list is polled 200 times, 25 ms apart, about five seconds in all. When several processes
// match, the first listed is returned.
DWORD WaitForOneProcess(const std::wstring& exeName) {
  for (int i = 0; i < 200; ++i) {
    const std::vector<DWORD> ids = ListProcessIds(exeName);
    if (!ids.empty()) return ids.front();
    Sleep(25);
  }
  return 0;
}

DWORD StartProgram(const std::wstring& program, const std::wstring& arguments) {
  std::wstring line = Quote(program) + L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &info)) {
    return 0;
  }
  // Closing both handles at once does not stop the process; the caller tracks it by the returned
  // id.
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  return info.dwProcessId;
}

size_t LogSize() { return testing_support::ReadBytes(LogFilePath()).size(); }

// The size must fall at a line start. Lines are split on CRLF, and a final line without one is
// still returned. Stepping pos past the end stops the loop.
std::vector<std::wstring> LogLinesSince(size_t size) {
  const std::string bytes = testing_support::ReadBytes(LogFilePath());
  std::vector<std::wstring> lines;
  size_t pos = size;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(Utf8ToWide(bytes.substr(pos, end - pos)));
    pos = end + 2;
  }
  return lines;
}

// The prefix ends at the first "] ", so a line without one is returned unchanged.
std::wstring LogMessage(const std::wstring& line) {
  const size_t close = line.find(L"] ");
  return close == std::wstring::npos ? line : line.substr(close + 2);
}

}  // namespace platform_tests
