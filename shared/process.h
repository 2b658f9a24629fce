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

// Ids of the running processes whose executable name equals `exeName`, ignoring case.
std::vector<DWORD> ListProcessIds(const std::wstring& exeName);

}  // namespace shared
