#pragma once
// Starting other programs and finding running programs by name: the one way the launcher and
// the setup program do either.

#include <windows.h>

#include <string>
#include <vector>

namespace shared {

// Starts `program` (a full path, quoted on the command line) with `arguments` appended
// unchanged after one space. With `wait`, waits at most `timeoutMs` (INFINITE waits without
// limit) and stores the exit code (259 while still running); with `output`, appends what the
// program writes to its standard output and error. Returns false when the program did not
// start or, with `wait`, did not end in time; a program that times out keeps running.
bool RunProcess(const std::wstring& program, const std::wstring& arguments, bool wait, DWORD timeoutMs,
                DWORD* exitCode, std::string* output, bool noWindow);

// One running process as the system lists it. The id with the creation time names one
// process for good: the system reuses ids, never both.
struct RunningProcess {
  DWORD id = 0;
  ULONGLONG createdAt = 0;  // the system's creation time (100 ns units since 1601)
  std::wstring exeName;     // the executable's file name, without its folder
};

// Every running process, in the order of the system's list; empty when the list fails.
// One question to the system for the whole list: far cheaper than walking a snapshot, which
// costs a call per process besides.
std::vector<RunningProcess> ListProcesses();

// The room the system's process list would take now, or 0 when the system gives no figure. It
// moves as processes and their threads come and go, and asking for it costs next to nothing,
// unlike the list itself (under Wine about 45 microseconds per process).
ULONG ProcessListSize();

// Ids of the processes in `processes` whose executable name equals `exeName`, ignoring case.
std::vector<DWORD> ProcessIdsNamed(const std::vector<RunningProcess>& processes, const std::wstring& exeName);

// Ids of the running processes whose executable name equals `exeName`, ignoring case.
std::vector<DWORD> ListProcessIds(const std::wstring& exeName);

}  // namespace shared
