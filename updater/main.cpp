// Freshen.exe: the sandbox platform's command-line update utility.
#include <windows.h>

#include "updater/command/utility_run.h"

int wmain(int, wchar_t**) { return freshen::RunUtility(GetCommandLineW()); }
