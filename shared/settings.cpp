#include "shared/settings.h"

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"

namespace {

constexpr wchar_t kCharacters[] = L"Characters";
constexpr wchar_t kOptions[] = L"Options";

std::wstring NameKey(int number) { return L"Name" + std::to_wstring(number); }

}  // namespace

std::wstring SettingsFolder() { return JoinPath(KnownFolder(FOLDERID_RoamingAppData), L"VelmoraDodududi"); }

std::wstring SettingsFilePath() {
  const std::wstring folder = SettingsFolder();
  CreateFolders(folder);
  const std::wstring path = JoinPath(folder, L"settings.ini");
  // A new file holds only the UTF-16 LE mark, so the profile functions keep it in UTF-16
  // and names in any script survive. CREATE_NEW never touches an existing file.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    DWORD written = 0;
    WriteFile(file.Get(), "\xFF\xFE", 2, &written, nullptr);
  }
  return path;
}

int ClampCharacterCount(int count) {
  if (count > kMaxCharacters) return kMaxCharacters;
  if (count < kMinCharacters) return kMinCharacters;
  return count;
}

std::wstring CleanCharacterName(const std::wstring& text, int number) {
  std::wstring name;
  for (wchar_t c : text) {
    if (c >= 32 && c != 127) name.push_back(c);
  }
  const size_t first = name.find_first_not_of(L' ');
  if (first == std::wstring::npos) {
    name.clear();
  } else {
    name = name.substr(first, name.find_last_not_of(L' ') - first + 1);
  }
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  if (name.empty()) return L"Character " + std::to_wstring(number);
  return name;
}

Settings LoadSettings() { return LoadSettingsFrom(SettingsFilePath()); }

Settings LoadSettingsFrom(const std::wstring& path) {
  Settings settings;
  settings.characterCount =
      ClampCharacterCount(static_cast<int>(GetPrivateProfileIntW(kCharacters, L"Count", 2, path.c_str())));
  for (int i = 1; i <= kMaxCharacters; ++i) {
    wchar_t buffer[128] = {};
    GetPrivateProfileStringW(kCharacters, NameKey(i).c_str(), L"", buffer, 128, path.c_str());
    settings.names[i] = CleanCharacterName(buffer, i);
  }
  settings.closeSteamAfterStart = GetPrivateProfileIntW(kOptions, L"CloseSteamAfterStart", 0, path.c_str()) == 1;
  return settings;
}

void SaveSettings(const Settings& settings) {
  const std::wstring path = SettingsFilePath();
  WritePrivateProfileStringW(kCharacters, L"Count", std::to_wstring(ClampCharacterCount(settings.characterCount)).c_str(),
                             path.c_str());
  for (int i = 1; i <= kMaxCharacters; ++i) {
    WritePrivateProfileStringW(kCharacters, NameKey(i).c_str(), CleanCharacterName(settings.names[i], i).c_str(),
                               path.c_str());
  }
  WritePrivateProfileStringW(kOptions, L"CloseSteamAfterStart", settings.closeSteamAfterStart ? L"1" : L"0",
                             path.c_str());
}

std::wstring BoxReadyMarkerPath() {
  return JoinPath(KnownFolder(FOLDERID_LocalAppData), L"VelmoraDodududi\\box-ready.txt");
}
