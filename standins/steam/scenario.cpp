/*
 * Reads one Scenario from an INI-style file with the Windows profile API. Each key is looked up
 * first in the box's section, then in "Default", and otherwise falls back to the value Scenario
 * already holds or to a literal default. ScenarioPath picks the file, and ReadScenario fills the
 * result field by field, splitting comma lists and "Title@ms" pop-up items.
 */
#include "standins/steam/scenario.h"

#include <windows.h>

#include <cwchar>

#include "shared/paths.h"

using namespace shared;

namespace {

// Both lookups use a default that no written value is expected to match. An empty value written in
// the box's section therefore still counts as present and overrides Default, and only a key
// missing from both sections yields `fallback`.
std::wstring Value(const std::wstring& path, const std::wstring& section, const wchar_t* name,
                   const std::wstring& fallback) {
  wchar_t buffer[2048] = {};
  const wchar_t kMissing[] = L"\x01";
  GetPrivateProfileStringW(section.c_str(), name, kMissing, buffer, 2048, path.c_str());
  if (std::wstring(buffer) != kMissing) return buffer;
  GetPrivateProfileStringW(L"Default", name, kMissing, buffer, 2048, path.c_str());
  if (std::wstring(buffer) != kMissing) return buffer;
  return fallback;
}

// Only leading digits count: "250ms" gives 250, and text without digits gives 0.
unsigned Number(const std::wstring& text) { return static_cast<unsigned>(std::wcstoul(text.c_str(), nullptr, 10)); }

// Empty pieces are dropped: "a.exe,,b.exe," gives {"a.exe", "b.exe"}, and an empty text gives no
// parts.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(separator, begin);
    if (end == std::wstring::npos) end = text.size();
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

}  // namespace

std::wstring ScenarioPath(const std::wstring& steamFolder) {
  const std::wstring fromEnvironment = EnvironmentVariable(L"STANDIN_STEAM_SCENARIO");
  return fromEnvironment.empty() ? JoinPath(steamFolder, L"scenario.ini") : fromEnvironment;
}

Scenario ReadScenario(const std::wstring& path, const std::wstring& box) {
  // An empty box name means this Steam runs outside every box.
  const std::wstring section = box.empty() ? L"Computer" : box;
  Scenario s;
  s.account = Value(path, section, L"Account", s.account);
  s.signInMs = Number(Value(path, section, L"SignInMs", std::to_wstring(s.signInMs)));
  for (const std::wstring& item : Split(Value(path, section, L"PopUps", L""), L',')) {
    const size_t at = item.find(L'@');
    // Without '@' the whole item is the title and the delay is 0; "Update@1500" gives the title
    // "Update" with 1500 ms.
    s.popUps.push_back({item.substr(0, at), at == std::wstring::npos ? 0 : Number(item.substr(at + 1))});
  }
  s.serviceErrorRepeats = static_cast<int>(Number(Value(path, section, L"ServiceErrorRepeats", L"0")));
  s.mainWindow = Value(path, section, L"MainWindow", L"0") == L"1";
  s.stall = Value(path, section, L"Stall", L"0") == L"1";
  s.stallBackdateS = Number(Value(path, section, L"StallBackdateS", L"0"));
  s.game = Value(path, section, L"Game", L"1") == L"1";
  s.gameDelayMs = Number(Value(path, section, L"GameDelayMs", std::to_wstring(s.gameDelayMs)));
  s.gameArgs = Value(path, section, L"GameArgs", L"");
  s.helpers = Split(Value(path, section, L"Helpers", L""), L',');
  return s;
}
