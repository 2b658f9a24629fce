#pragma once
// What tests make the Classic installer do wrong, and the record of its runs. Both live in
// %ProgramData%\ClstStandin, outside the platform folder, so they hold before an install and
// after an uninstall. Only the stand-in reads them.

#include <string>

namespace standin {

struct ClassicControl {
  unsigned long failExitCode = 0;  // not 0: exit with it and install nothing
  bool serviceStartable = true;    // false: install, but register the service so it cannot start
};

std::wstring ClassicStandinDataFolder();
std::wstring ClassicControlPath();  // classic-installer.ini
std::wstring ClassicRunLogPath();   // classic-installer.log

// [Fail] ExitCode=<N> and [Fail] ServiceStartable=0 of the control file; defaults without it.
ClassicControl ReadClassicControl();
// Appends one UTF-8 line (CR LF) to the run log.
void AppendClassicRunLog(const std::wstring& line);

}  // namespace standin
