// Fuzz target: the settings file, written as the mutated bytes to a file of its own and read
// back through the real reader (the system's profile functions). Whatever the file holds, the
// settings must come out within their limits.

#include <windows.h>

#include <string>

#include "fuzz/engine/runner.h"
#include "shared/files.h"
#include "shared/settings.h"

using namespace shared;

namespace {

std::wstring NextFilePath() {
  // A new name for every input: the profile functions may keep a recently read file cached.
  static unsigned counter = 0;
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder) + L"fuzz-settings-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter++ % 64) + L".ini";
}

std::string CheckName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxNameLength) return "a name of " + std::to_string(name.size()) + " characters";
  for (wchar_t c : name) {
    if (c < 32 || c == 127) return "a control character in a name";
  }
  // A space can end a name only where the cut to the longest length left it.
  if (name.front() == L' ' || (name.back() == L' ' && name.size() < kMaxNameLength)) return "a name with a space at an end";
  return {};
}

std::string CheckSettings(const std::string& input) {
  const std::wstring path = NextFilePath();
  if (!WriteWholeFile(path, input)) return "the settings file could not be written";
  const Settings settings = LoadSettingsFrom(path);
  DeleteFileW(path.c_str());
  if (settings.characterCount < kMinCharacters || settings.characterCount > kMaxCharacters) {
    return "character count " + std::to_string(settings.characterCount);
  }
  if (!settings.names[0].empty() || !settings.names[kNameSlots - 1].empty()) return "a name outside characters 1 to 6";
  for (int i = 1; i <= kMaxCharacters; ++i) {
    if (std::string problem = CheckName(settings.names[i]); !problem.empty()) return problem;
  }
  // A key the file names is one that can be registered, or none at all.
  for (int i = 1; i <= kMaxCharacters; ++i) {
    const HotKey& key = settings.characterKeys[i];
    if (!key.IsNone() && !IsUsableKey(key)) return "character " + std::to_string(i) + " got an unusable key";
  }
  if (!settings.nextGameKey.IsNone() && !IsUsableKey(settings.nextGameKey)) return "the next-game key is unusable";
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"settings";
  target.check = CheckSettings;
  target.dictionary = {"[Characters]", "[Options]", "Count=", "Name1=", "Name6=", "Name7=", "Name0=",
                       "CloseSteamAfterStart=", "[Keys]", "On=1", "Character3=", "NextGame=", "Ctrl+", "Alt+",
                       "Win+", "Shift+", "None", "Key ",
                       "=", "\r\n", "\n", "[", "]", ";", "\"", " ", "\xff\xfe", "\xfe\xff",
                       "\xef\xbb\xbf", "[\0C\0h\0a\0r\0a\0c\0t\0e\0r\0s\0]\0"};
  target.maxLength = 8192;
  target.amplifiedLength = 0;  // the profile functions belong to the system, not to this code
  return fuzz::RunFuzzer(target, argc, argv);
}
