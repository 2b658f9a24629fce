#pragma once
// The user's settings file: how many characters, their names, the close-Steam option and the
// switches of the options page.

#include <array>
#include <string>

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
  // Closing the window hides it and leaves an icon in the notification area.
  bool keepInNotificationArea = false;
};

std::wstring SettingsFolder();
std::wstring SettingsFilePath();
Settings LoadSettings();
// The settings as read from the file at `path`, each value brought within its limits.
Settings LoadSettingsFrom(const std::wstring& path);
void SaveSettings(const Settings& settings);
std::wstring CleanCharacterName(const std::wstring& text, int number);
int ClampCharacterCount(int count);
std::wstring BoxReadyMarkerPath();

}  // namespace shared
