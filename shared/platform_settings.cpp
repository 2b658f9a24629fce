/*
 * Reads and writes the platform's settings by running its settings tool from the platform folder,
 * once per setting, hidden and limited to kPlatformSettingTimeoutMs. EnsureBoxSetting writes only
 * the values that differ from what a query returns. ConfigureBox gathers several such writes so
 * that the configuration is reloaded once at the end.
 */
#include "shared/platform_settings.h"

#include <windows.h>

#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/log.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "shared/text.h"

namespace shared {

namespace {

std::wstring SettingsTool(const std::wstring& folder) { return folder + L"\\ClstIni.exe"; }

std::wstring TrimLineEnds(std::wstring text) {
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

}  // namespace

std::wstring QuerySettingArguments(const std::wstring& section, const std::wstring& setting) {
  return L"query " + section + L" " + setting;
}

std::wstring SetSettingArguments(const std::wstring& section, const std::wstring& setting, const std::wstring& value) {
  std::wstring arguments = L"set " + section + L" " + setting;
  if (!value.empty()) arguments += L" " + Quote(value);
  return arguments;
}

std::wstring QueryPlatformSetting(const std::wstring& section, const std::wstring& setting) {
  const std::wstring folder = PlatformFolder();
  if (folder.empty()) return {};
  std::string output;
  DWORD exitCode = 0;
  // Both standard output and standard error are captured; a run that does not end in time gives an
  // empty answer.
  if (!RunProcess(SettingsTool(folder), QuerySettingArguments(section, setting), true, kPlatformSettingTimeoutMs,
                  &exitCode, &output, true)) {
    return {};
  }
  return TrimLineEnds(Utf8ToWide(output));
}

bool SetPlatformSetting(const std::wstring& section, const std::wstring& setting, const std::wstring& value) {
  const std::wstring folder = PlatformFolder();
  if (folder.empty()) return false;
  const std::wstring arguments = SetSettingArguments(section, setting, value);
  // Starting at 1 makes a tool that never started log as "-> 1"; a tool that timed out logs the
  // still-running code 259.
  DWORD exitCode = 1;
  const bool ended =
      RunProcess(SettingsTool(folder), arguments, true, kPlatformSettingTimeoutMs, &exitCode, nullptr, true);
  if (ended && exitCode == 0) return true;
  WriteLog(L"ClstIni " + arguments + L" -> " + std::to_wstring(exitCode));
  return false;
}

void EnsureBoxSetting(const std::wstring& box, const std::wstring& setting, const std::wstring& value, bool& changed,
                      bool& allOk) {
  if (QueryPlatformSetting(box, setting) == value) return;
  if (!SetPlatformSetting(box, setting, value)) allOk = false;
  // Any value that differed marks a change, even when writing it failed, so the caller still
  // reloads.
  changed = true;
}

void DisablePlatformAutoStart() {
  const wchar_t section[] = L"UserSettings_Default";
  const wchar_t setting[] = L"ClstCtrl_EnableAutoStart";
  // The setting is written only when its current value is anything other than "n"; a failed write
  // is only logged, by SetPlatformSetting.
  if (QueryPlatformSetting(section, setting) != L"n") SetPlatformSetting(section, setting, L"n");
}

bool ConfigureBox(int number, const std::wstring& openFilePath) {
  const std::wstring box = BoxName(number);
  bool changed = false;
  bool allOk = true;
  EnsureBoxSetting(box, L"Enabled", L"y", changed, allOk);
  EnsureBoxSetting(box, L"ConfigLevel", L"9", changed, allOk);
  EnsureBoxSetting(box, L"BorderColor", L"#00FF00,off,6", changed, allOk);
  EnsureBoxSetting(box, L"BoxNameTitle", L"-", changed, allOk);
  EnsureBoxSetting(box, L"AutoRecover", L"n", changed, allOk);
  if (!openFilePath.empty()) EnsureBoxSetting(box, L"OpenFilePath", openFilePath, changed, allOk);
  // There is one reload after all the settings, and none when every value already matched.
  if (changed) ReloadPlatformConfig();
  return allOk;
}

void RemoveBoxSettings(int number) {
  const std::wstring box = BoxName(number);
  for (const wchar_t* setting : {L"Enabled", L"ConfigLevel", L"BorderColor", L"BoxNameTitle", L"AutoRecover",
                                 L"OpenFilePath"}) {
    // An empty value removes each setting; a failure is logged but does not stop the loop, and no
    // reload follows.
    SetPlatformSetting(box, setting, L"");
  }
}

}  // namespace shared
