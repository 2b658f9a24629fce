#pragma once
// The platform's settings, read and written through its settings tool ClstIni.exe.

#include <string>

namespace shared {

inline constexpr unsigned long kPlatformSettingTimeoutMs = 20000;

// The tool's arguments: "query <section> <setting>" and "set <section> <setting>" followed,
// for a value, by the value in double quotes (never escaped).
std::wstring QuerySettingArguments(const std::wstring& section, const std::wstring& setting);
std::wstring SetSettingArguments(const std::wstring& section, const std::wstring& setting, const std::wstring& value);

std::wstring QueryPlatformSetting(const std::wstring& section, const std::wstring& setting);
// An empty value removes the setting.
bool SetPlatformSetting(const std::wstring& section, const std::wstring& setting, const std::wstring& value);
void EnsureBoxSetting(const std::wstring& box, const std::wstring& setting, const std::wstring& value, bool& changed,
                      bool& allOk);
void DisablePlatformAutoStart();
bool ConfigureBox(int number, const std::wstring& openFilePath);
void RemoveBoxSettings(int number);

}  // namespace shared
