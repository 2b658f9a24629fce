#include "shared/settings.h"

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"

namespace shared {

namespace {

constexpr wchar_t kCharacters[] = L"Characters";
constexpr wchar_t kOptions[] = L"Options";
constexpr wchar_t kKeys[] = L"Keys";
constexpr wchar_t kKeysOn[] = L"On";
constexpr wchar_t kNextGameKey[] = L"NextGame";

std::wstring NameKey(int number) { return L"Name" + std::to_wstring(number); }
std::wstring CharacterKeyKey(int number) { return L"Character" + std::to_wstring(number); }

// One key of [Keys]: absent or empty leaves the default; a value that names no usable key
// leaves it too, and says so.
HotKey ReadKey(const std::wstring& path, const wchar_t* entry, const std::wstring& whose, const HotKey& fallback,
               std::vector<std::wstring>* fallbacks) {
  wchar_t buffer[64] = {};
  GetPrivateProfileStringW(kKeys, entry, L"", buffer, 64, path.c_str());
  const std::wstring value = buffer;
  if (value.empty()) return fallback;
  const std::optional<HotKey> key = ParseKeyName(value);
  if (key && (key->IsNone() || IsUsableKey(*key))) return *key;
  if (fallbacks) {
    fallbacks->push_back(L"the key \"" + LogValue(value) + L"\" of " + whose + L" in the settings cannot be used: " +
                         KeyName(fallback) + L" instead");
  }
  return fallback;
}

// The switches kept under [Options] beside CloseSteamAfterStart. A switch that is off by
// default is on only for "1", one that is on by default off only for "0", so that a value
// the launcher never wrote leaves the default.
struct SwitchKey {
  const wchar_t* key;
  bool Settings::*field;
  bool onByDefault;
};
constexpr SwitchKey kSwitchKeys[] = {
    {L"RestoreWindowPlaces", &Settings::restoreWindowPlaces, true},
    {L"StartOneAfterAnother", &Settings::startOneAfterAnother, false},
    {L"FrontGameFullSpeed", &Settings::frontGameFullSpeed, false},
    {L"CharacterShortcuts", &Settings::characterShortcuts, false},
    {L"CheckForUpdates", &Settings::checkForUpdates, true},
    {L"KeepInNotificationArea", &Settings::keepInNotificationArea, false},
};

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
  if (name.size() > kMaxNameLength) {
    // A character outside the basic plane is two code units; a cut between them would leave
    // half of it, which is no character at all.
    size_t keep = kMaxNameLength;
    if (IS_HIGH_SURROGATE(name[keep - 1]) && IS_LOW_SURROGATE(name[keep])) --keep;
    name.resize(keep);
  }
  if (name.empty()) return L"Character " + std::to_wstring(number);
  return name;
}

Settings LoadSettings(std::vector<std::wstring>* fallbacks) { return LoadSettingsFrom(SettingsFilePath(), fallbacks); }

Settings LoadSettingsFrom(const std::wstring& path, std::vector<std::wstring>* fallbacks) {
  Settings settings;
  settings.characterCount =
      ClampCharacterCount(static_cast<int>(GetPrivateProfileIntW(kCharacters, L"Count", 2, path.c_str())));
  for (int i = 1; i <= kMaxCharacters; ++i) {
    wchar_t buffer[128] = {};
    GetPrivateProfileStringW(kCharacters, NameKey(i).c_str(), L"", buffer, 128, path.c_str());
    settings.names[i] = CleanCharacterName(buffer, i);
  }
  settings.closeSteamAfterStart = GetPrivateProfileIntW(kOptions, L"CloseSteamAfterStart", 0, path.c_str()) == 1;
  for (const SwitchKey& sw : kSwitchKeys) {
    wchar_t buffer[16] = {};
    GetPrivateProfileStringW(kOptions, sw.key, L"", buffer, 16, path.c_str());
    const std::wstring value = buffer;
    settings.*sw.field = sw.onByDefault ? value != L"0" : value == L"1";
  }
  settings.characterKeysOn = GetPrivateProfileIntW(kKeys, kKeysOn, 0, path.c_str()) == 1;
  for (int n = 1; n <= kMaxCharacters; ++n) {
    settings.characterKeys[n] = ReadKey(path, CharacterKeyKey(n).c_str(), L"character " + std::to_wstring(n),
                                        DefaultCharacterKey(n), fallbacks);
  }
  settings.nextGameKey = ReadKey(path, kNextGameKey, L"the next game", DefaultNextGameKey(), fallbacks);
  return settings;
}

namespace {

// How long a save waits for other programs to let go of the settings file: readers hold it
// for moments, and the launcher's window does not answer while it waits.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryMs = 50;

// Writes every key of the record into one file through the profile functions, and asks them
// to write out what they may still keep in memory. True when every write succeeded.
bool WriteSettingsKeys(const Settings& settings, const std::wstring& file) {
  bool written = WritePrivateProfileStringW(
      kCharacters, L"Count", std::to_wstring(ClampCharacterCount(settings.characterCount)).c_str(), file.c_str());
  for (int i = 1; i <= kMaxCharacters; ++i) {
    const std::wstring name = CleanCharacterName(settings.names[i], i);
    written = WritePrivateProfileStringW(kCharacters, NameKey(i).c_str(), name.c_str(), file.c_str()) && written;
  }
  written = WritePrivateProfileStringW(kOptions, L"CloseSteamAfterStart", settings.closeSteamAfterStart ? L"1" : L"0",
                                       file.c_str()) &&
            written;
  for (const SwitchKey& sw : kSwitchKeys) {
    written = WritePrivateProfileStringW(kOptions, sw.key, settings.*sw.field ? L"1" : L"0", file.c_str()) && written;
  }
  written = WritePrivateProfileStringW(kKeys, kKeysOn, settings.characterKeysOn ? L"1" : L"0", file.c_str()) && written;
  for (int n = 1; n <= kMaxCharacters; ++n) {
    written = WritePrivateProfileStringW(kKeys, CharacterKeyKey(n).c_str(), KeyName(settings.characterKeys[n]).c_str(),
                                         file.c_str()) &&
              written;
  }
  written =
      WritePrivateProfileStringW(kKeys, kNextGameKey, KeyName(settings.nextGameKey).c_str(), file.c_str()) && written;
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
  return written;
}

// Moves the new file over the old one. Windows refuses the move while another program holds
// the old file open without delete sharing, as the profile functions and most readers do; such
// a reader lets go within moments, so the move is tried again for a short while.
bool ReplaceWith(const std::wstring& next, const std::wstring& path) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(next.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == kReplaceAttempts) {
      return false;
    }
    Sleep(kReplaceRetryMs);
  }
}

}  // namespace

void SaveSettings(const Settings& settings) {
  // The keys go into a copy next to the file, which then takes the file's place in one move:
  // a crash or power loss during the save leaves the old file or the new one, never one that
  // the profile functions had only half rewritten. The copy keeps the file's encoding and
  // anything else it holds.
  const std::wstring path = SettingsFilePath();
  const std::wstring next = path + L".new";
  DeleteFileW(next.c_str());
  bool written = CopyFileW(path.c_str(), next.c_str(), FALSE) && WriteSettingsKeys(settings, next);

  // The new file's bytes reach the disk before the move makes it the settings file.
  if (written) {
    UniqueFile file(CreateFileW(next.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    written = file && FlushFileBuffers(file.Get());
  }
  if (written && ReplaceWith(next, path)) return;

  // The copy could not take the file's place. Dropping the save would lose what the player
  // just chose, so the keys are written into the file itself, which the profile functions
  // can do while others read it; only a crash during these writes could then cut it short.
  DeleteFileW(next.c_str());
  WriteSettingsKeys(settings, path);
}

std::wstring BoxReadyMarkerPath() {
  return JoinPath(KnownFolder(FOLDERID_LocalAppData), L"VelmoraDodududi\\box-ready.txt");
}

}  // namespace shared
