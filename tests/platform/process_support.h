#pragma once
// Small helpers of the platform tests: the child program, processes ended by id, log lines.

#include <windows.h>

#include <string>
#include <vector>

namespace platform_tests {

// The test child program next to the test programs (see child_program.cpp).
std::wstring ChildProgram();
// Ends a process the test started, by its id, and waits for it to go.
void EndProcess(DWORD processId);
bool IsProcessRunning(DWORD processId);
// The id of a running process of that file name, waiting up to five seconds for one to
// appear; 0 when none did.
DWORD WaitForOneProcess(const std::wstring& exeName);
// Starts `program` with `arguments` without waiting; returns its id, 0 when it did not start.
DWORD StartProgram(const std::wstring& program, const std::wstring& arguments);
// The shared log's size now, and the lines appended after that size.
size_t LogSize();
std::vector<std::wstring> LogLinesSince(size_t size);
// A log line without its time and process prefix.
std::wstring LogMessage(const std::wstring& line);

}  // namespace platform_tests
