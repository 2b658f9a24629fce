#pragma once
// Installing the stand-in platform into a test environment: its programs copied from the
// build tree into a platform folder and the service "ClstSvc" registered with its quoted
// "ImagePath" there. Tests that call these take the ctest lock "platform".

#include <string>
#include <vector>

#include "standins/cloister/platform_layout.h"
#include "standins/cloister/service.h"

namespace standin {

// build\bin\standins: from VELMORA_BUILD_DIR when set, else next to the running test program.
std::wstring StandinProgramsFolder();
// Copies the programs (the service stopped first), clears the call log, the settings and the
// control file, and registers the service (not started).
bool InstallStandinPlatform(const std::wstring& folder = kStandinPlatformFolder);
// Stops and removes the service and deletes the folder, and takes away what a Classic install
// adds (its start-menu folder and uninstall entry).
bool UninstallStandinPlatform(const std::wstring& folder = kStandinPlatformFolder);

// The call log's lines, oldest first, and emptying it.
std::vector<std::wstring> ReadCallLog(const std::wstring& folder = kStandinPlatformFolder);
void ClearCallLog(const std::wstring& folder = kStandinPlatformFolder);
// Writes an entry of the control file: [FailSet] "<section>/<setting>" = exit code makes that
// set fail; [Hang] "<Program.exe>" = milliseconds makes that program wait before it works.
bool SetStandinControl(const std::wstring& section, const std::wstring& name, const std::wstring& value,
                       const std::wstring& folder = kStandinPlatformFolder);

// The Classic installer (CloisterClassicStandin.exe) in the stand-in programs folder.
std::wstring ClassicInstallerPath();
// Writes [Fail] `name` = `value` of the Classic installer's control file ("ExitCode" = N: it
// exits with N and installs nothing; "ServiceStartable" = "0": it installs a service that
// cannot start); an empty value removes the entry.
bool SetClassicInstallerControl(const std::wstring& name, const std::wstring& value);
// The Classic installer's run log, oldest first: "<file name> <arguments>" when a run starts,
// "<file name> -> <exit code>" when it ends.
std::vector<std::wstring> ReadClassicInstallerLog();
// Deletes the control file and the run log (and their folder when nothing else is in it).
void ClearClassicInstallerRecords();

}  // namespace standin
