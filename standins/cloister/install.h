#pragma once
// Installing the stand-in platform into a test environment: its programs copied from the
// build tree into a platform folder and the service "ClstSvc" registered with its quoted
// "ImagePath" there. Tests that call these take the ctest lock "platform".

#include <string>
#include <vector>

namespace standin {

inline constexpr wchar_t kStandinPlatformFolder[] = L"C:\\Program Files\\Cloister";

// build\bin\standins: from VELMORA_BUILD_DIR when set, else next to the running test program.
std::wstring StandinProgramsFolder();
// Copies the programs (the service stopped first), clears the call log, the settings and the
// control file, and registers the service (not started).
bool InstallStandinPlatform(const std::wstring& folder = kStandinPlatformFolder);
bool StartStandinService();
bool StopStandinService();
// Stops and removes the service and deletes the folder.
bool UninstallStandinPlatform(const std::wstring& folder = kStandinPlatformFolder);

// The call log's lines, oldest first, and emptying it.
std::vector<std::wstring> ReadCallLog(const std::wstring& folder = kStandinPlatformFolder);
void ClearCallLog(const std::wstring& folder = kStandinPlatformFolder);
// Writes an entry of the control file: [FailSet] "<section>/<setting>" = exit code makes that
// set fail; [Hang] "<Program.exe>" = milliseconds makes that program wait before it works.
bool SetStandinControl(const std::wstring& section, const std::wstring& name, const std::wstring& value,
                       const std::wstring& folder = kStandinPlatformFolder);

}  // namespace standin
