#pragma once
// The stand-in platform's own files in its program folder: the call log every program appends
// to, the settings kept by ClstIni.exe, and the control file tests use to make calls fail.

#include <string>

namespace standin {

// The folder of the module (program or library) this code runs in.
std::wstring OwnModuleFolder();
// The installed platform's folder, from the service's "ImagePath" (for boxed stand-ins).
std::wstring InstalledPlatformFolder();

std::wstring CallLogPath(const std::wstring& platformFolder);
std::wstring SettingsIniPath(const std::wstring& platformFolder);
std::wstring ControlIniPath(const std::wstring& platformFolder);

// Appends "<program> <arguments>" as one UTF-8 line.
void AppendCallLog(const std::wstring& platformFolder, const std::wstring& program, const std::wstring& arguments);
// Appends "<program> <its working folder>" as one UTF-8 line to working-folders.log, only when
// a test made that file (so that only tests asking for it find it in the platform folder).
std::wstring WorkingFolderLogPath(const std::wstring& platformFolder);
void AppendWorkingFolder(const std::wstring& platformFolder, const std::wstring& program);
std::wstring ReadIniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& name);
bool WriteIniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& name,
                   const std::wstring& value);
bool RemoveIniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& name);
// Sleeps as long as the control file's [Hang] entry for `program` says (milliseconds).
void HangIfAsked(const std::wstring& platformFolder, const std::wstring& program);

}  // namespace standin
