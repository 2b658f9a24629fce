#pragma once
// The user's settings file: how many characters, their names, the close-Steam option and the
// switches of the options page.

#include <array>
#include <string>
#include <vector>

#include "shared/hot_keys.h"

namespace shared {

// Characters are numbered 1 to kMaxCharacters everywhere: buttons, boxes, names, tables.
inline constexpr int kMinCharacters = 2;
inline constexpr int kMaxCharacters = 6;
inline constexpr size_t kMaxNameLength = 24;
// Names are indexed by character number, with an empty slot at each end: 0 and the one past
// the last character.
inline constexpr size_t kNameSlots = kMaxCharacters + 2;

struct Settings {
  int characterCount = kMinCharacters;
  std::array<std::wstring, kNameSlots> names;
  bool closeSteamAfterStart = false;
  // The switches of the options page, each under a key of its own in [Options]. Only putting
  // game windows back is on by default: the others change how the launcher behaves.
  bool restoreWindowPlaces = true;
  bool startOneAfterAnother = false;
  bool frontGameFullSpeed = false;
  bool characterShortcuts = false;
  // "Keys bring a character's game to the front", off by default, and its keys, kept under a
  // section of their own: one per character (index 0 unused) and one for the next playing
  // character's game. A key of "None" gives nothing.
  bool characterKeysOn = false;
  std::array<HotKey, kMaxCharacters + 1> characterKeys = DefaultCharacterKeys();
  HotKey nextGameKey = DefaultNextGameKey();

  static std::array<HotKey, kMaxCharacters + 1> DefaultCharacterKeys() {
    std::array<HotKey, kMaxCharacters + 1> keys{};
    for (int n = 1; n <= kMaxCharacters; ++n) keys[n] = DefaultCharacterKey(n);
    return keys;
  }
  // Looks for a new version of the launcher at start and once a day; on by default.
  bool checkForUpdates = true;
  // Closing the window hides it and leaves an icon in the notification area.
  bool keepInNotificationArea = false;
};

std::wstring SettingsFolder();
std::wstring SettingsFilePath();
// `fallbacks`, when given, gets a log line for each key the file holds that could not be used
// and was replaced by its default.
Settings LoadSettings(std::vector<std::wstring>* fallbacks = nullptr);
// The settings as read from the file at `path`, each value brought within its limits.
Settings LoadSettingsFrom(const std::wstring& path, std::vector<std::wstring>* fallbacks = nullptr);
void SaveSettings(const Settings& settings);
std::wstring CleanCharacterName(const std::wstring& text, int number);
int ClampCharacterCount(int count);
std::wstring BoxReadyMarkerPath();

}  // namespace shared
