#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ReadBytes;

TEST(CleanCharacterName, Table) {
  struct Case {
    std::wstring text;
    int number;
    std::wstring expected;
  } cases[] = {
      {L"  \tAria  ", 1, L"Aria"},
      {L"Ar\x01i\x1F" L"a\x7F", 2, L"Aria"},                       // control characters and DEL dropped
      {std::wstring(30, L'b'), 3, std::wstring(24, L'b')},        // cut to 24
      {L"abcdefghijklmnopqrstuvw yz", 3, L"abcdefghijklmnopqrstuvw "},  // a space the cut leaves stays
      {L"     ", 4, L"Character 4"},
      {L"", 6, L"Character 6"},
      {L"\t\r\n", 5, L"Character 5"},  // control characters only
      {L"Ren\u00E9e", 2, L"Ren\u00E9e"},
      {L"\u5929\u4F7F \u30EA\u30A2", 2, L"\u5929\u4F7F \u30EA\u30A2"},
      {L"\u00A0x\u00A0", 2, L"\u00A0x\u00A0"},  // only the plain space is trimmed
      // Regression: the cut split a character outside the basic plane, leaving half of it.
      {std::wstring(23, L'a') + L"\U0001F600", 2, std::wstring(23, L'a')},
      {std::wstring(23, L'a') + L"\U0001F600z", 2, std::wstring(23, L'a')},
      {std::wstring(22, L'a') + L"\U0001F600", 2, std::wstring(22, L'a') + L"\U0001F600"},  // fits: kept whole
      {std::wstring(22, L'a') + L"\U0001F600z", 2, std::wstring(22, L'a') + L"\U0001F600"},
      {std::wstring(24, L'a') + L"\U0001F600", 2, std::wstring(24, L'a')},
      {L"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
       L"\U0001F600\U0001F600\U0001F600",
       3,
       L"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
       L"\U0001F600\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    EXPECT_EQ(CleanCharacterName(c.text, c.number), c.expected);
  }
}

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override { DeleteFileW(JoinPath(SettingsFolder(), L"settings.ini").c_str()); }
  void TearDown() override {
    DeleteFileW(JoinPath(SettingsFolder(), L"settings.ini").c_str());
    DeleteFileW(Witness().c_str());
  }
  // A second name of the settings file, in its folder (hard links stay on one volume).
  static std::wstring Witness() { return JoinPath(SettingsFolder(), L"settings-witness.ini"); }
  static void Store(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(section, key, value, SettingsFilePath().c_str());
  }
  static std::wstring Stored(const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", buffer, 256, SettingsFilePath().c_str());
    return buffer;
  }
};

TEST_F(SettingsFile, MissingFileIsCreatedAsAByteOrderMarkAndLoadsDefaults) {
  EXPECT_EQ(SettingsFilePath(), JoinPath(KnownFolder(FOLDERID_RoamingAppData), L"VelmoraDodududi\\settings.ini"));
  EXPECT_EQ(ReadBytes(SettingsFilePath()), "\xFF\xFE");
  const Settings s = LoadSettings();
  EXPECT_EQ(s.characterCount, 2);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.names[i], L"Character " + std::to_wstring(i));
  EXPECT_EQ(s.names[0], L"");
  EXPECT_EQ(s.names[kNameSlots - 1], L"");
  EXPECT_FALSE(s.closeSteamAfterStart);
  EXPECT_EQ(ReadBytes(SettingsFilePath()), "\xFF\xFE");  // loading writes nothing
}

TEST_F(SettingsFile, ExistingFileIsNotRewritten) {
  Store(L"Characters", L"Count", L"4");
  const std::string before = ReadBytes(SettingsFilePath());
  SettingsFilePath();
  EXPECT_EQ(ReadBytes(SettingsFilePath()), before);
}

TEST_F(SettingsFile, CountIsClampedOnLoad) {
  struct Case {
    const wchar_t* stored;
    int loaded;
  } cases[] = {{L"9", 6}, {L"6", 6}, {L"3", 3}, {L"2", 2}, {L"1", 2}, {L"0", 2}, {L"-4", 2}, {L"many", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.stored));
    Store(L"Characters", L"Count", c.stored);
    EXPECT_EQ(LoadSettings().characterCount, c.loaded);
  }
}

TEST_F(SettingsFile, NamesAreCleanedOnLoad) {
  Store(L"Characters", L"Name1", L"  \tAria  ");
  Store(L"Characters", L"Name2", std::wstring(30, L'q').c_str());
  Store(L"Characters", L"Name4", L"    ");
  Store(L"Characters", L"Name5", L"\u5929\u4F7F");
  const Settings s = LoadSettings();
  EXPECT_EQ(s.names[1], L"Aria");
  EXPECT_EQ(s.names[2], std::wstring(24, L'q'));
  EXPECT_EQ(s.names[3], L"Character 3");
  EXPECT_EQ(s.names[4], L"Character 4");
  EXPECT_EQ(s.names[5], L"\u5929\u4F7F");
}

TEST_F(SettingsFile, CloseSteamOptionIsOnOnlyForOne) {
  struct Case {
    const wchar_t* stored;
    bool on;
  } cases[] = {{L"1", true}, {L"0", false}, {L"2", false}, {L"yes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.stored));
    Store(L"Options", L"CloseSteamAfterStart", c.stored);
    EXPECT_EQ(LoadSettings().closeSteamAfterStart, c.on);
  }
}

// The options page's switches: a value the launcher never wrote (missing, garbage) gives the
// switch's default, so an older settings file changes nothing.
TEST_F(SettingsFile, OptionSwitchesFallBackToTheirDefaults) {
  struct Case {
    const wchar_t* key;
    bool Settings::*field;
    const wchar_t* stored;  // nullptr: the key is missing
    bool on;
    const char* why;
  } cases[] = {
      {L"RestoreWindowPlaces", &Settings::restoreWindowPlaces, nullptr, true, "on by default"},
      {L"RestoreWindowPlaces", &Settings::restoreWindowPlaces, L"0", false, "turned off"},
      {L"RestoreWindowPlaces", &Settings::restoreWindowPlaces, L"off", true, "garbage keeps the default"},
      {L"StartOneAfterAnother", &Settings::startOneAfterAnother, nullptr, false, "off by default"},
      {L"StartOneAfterAnother", &Settings::startOneAfterAnother, L"1", true, "turned on"},
      {L"StartOneAfterAnother", &Settings::startOneAfterAnother, L"2", false, "only 1 turns it on"},
      {L"FrontGameFullSpeed", &Settings::frontGameFullSpeed, L"1", true, "turned on"},
      {L"FrontGameFullSpeed", &Settings::frontGameFullSpeed, L"yes", false, "garbage keeps the default"},
      {L"CharacterShortcuts", &Settings::characterShortcuts, L"1", true, "turned on"},
      {L"CharacterShortcuts", &Settings::characterShortcuts, L"", false, "empty keeps the default"},
      {L"CheckForUpdates", &Settings::checkForUpdates, nullptr, true, "the look for new versions is on by default"},
      {L"CheckForUpdates", &Settings::checkForUpdates, L"0", false, "turned off"},
      {L"CheckForUpdates", &Settings::checkForUpdates, L"no", true, "garbage keeps the default"},
      {L"KeepInNotificationArea", &Settings::keepInNotificationArea, nullptr, false, "off by default"},
      {L"KeepInNotificationArea", &Settings::keepInNotificationArea, L"1", true, "turned on"},
      {L"KeepInNotificationArea", &Settings::keepInNotificationArea, L"true", false, "only 1 turns it on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DeleteFileW(SettingsFilePath().c_str());
    if (c.stored) Store(L"Options", c.key, c.stored);
    EXPECT_EQ(LoadSettings().*c.field, c.on);
  }
}

// The characters' keys under [Keys]: a missing value is the default without a word; one that
// names no usable key falls back to the default with a line for the log; "None" is no key.
TEST_F(SettingsFile, CharacterKeysFallBackToTheirDefaultsWithALogLine) {
  struct Case {
    const wchar_t* key;
    const wchar_t* stored;  // nullptr: missing
    const wchar_t* loaded;  // the key's name after loading
    const wchar_t* line;    // the fallback line, nullptr for none
    const char* why;
  } cases[] = {
      {L"Character3", nullptr, L"Ctrl+Alt+3", nullptr, "missing: the default"},
      {L"Character3", L"", L"Ctrl+Alt+3", nullptr, "empty: the default"},
      {L"Character3", L"alt + ctrl + q", L"Ctrl+Alt+Q", nullptr, "a key as a person writes it"},
      {L"Character3", L"None", L"None", nullptr, "no key for this character"},
      {L"Character3", L"Ctrl+Alt+Banana", L"Ctrl+Alt+3",
       L"the key \"Ctrl+Alt+Banana\" of character 3 in the settings cannot be used: Ctrl+Alt+3 instead",
       "no such key"},
      {L"Character6", L"Shift+6", L"Ctrl+Alt+6",
       L"the key \"Shift+6\" of character 6 in the settings cannot be used: Ctrl+Alt+6 instead",
       "a key that would take typing from every program"},
      {L"NextGame", L"Ctrl+Alt+F12", L"Ctrl+Alt+0",
       L"the key \"Ctrl+Alt+F12\" of the next game in the settings cannot be used: Ctrl+Alt+0 instead",
       "F12 is no key"},
      {L"NextGame", L"Ctrl+Alt+\x01", L"Ctrl+Alt+0",
       L"the key \"Ctrl+Alt+\\x01\" of the next game in the settings cannot be used: Ctrl+Alt+0 instead",
       "a control character reaches the log escaped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DeleteFileW(SettingsFilePath().c_str());
    if (c.stored) Store(L"Keys", c.key, c.stored);
    std::vector<std::wstring> lines;
    const Settings loaded = LoadSettings(&lines);
    const HotKey& key = std::wstring(c.key) == L"NextGame" ? loaded.nextGameKey : loaded.characterKeys[c.key[9] - L'0'];
    EXPECT_EQ(KeyName(key), c.loaded);
    EXPECT_EQ(lines, c.line ? std::vector<std::wstring>{c.line} : std::vector<std::wstring>{});
    EXPECT_FALSE(loaded.characterKeysOn);
  }
  Store(L"Keys", L"On", L"1");
  EXPECT_TRUE(LoadSettings().characterKeysOn);
  Store(L"Keys", L"On", L"yes");
  EXPECT_FALSE(LoadSettings().characterKeysOn) << "only 1 turns it on";
}

TEST_F(SettingsFile, CharacterKeysAreSavedUnderASectionOfTheirOwn) {
  Settings s;
  s.characterKeysOn = true;
  s.characterKeys[2] = {kModControl | kModShift, 'K'};
  s.characterKeys[5] = {};
  s.nextGameKey = {kModAlt, 0x24};
  SaveSettings(s);
  EXPECT_EQ(Stored(L"Keys", L"On"), L"1");
  EXPECT_EQ(Stored(L"Keys", L"Character1"), L"Ctrl+Alt+1");
  EXPECT_EQ(Stored(L"Keys", L"Character2"), L"Ctrl+Shift+K");
  EXPECT_EQ(Stored(L"Keys", L"Character5"), L"None");
  EXPECT_EQ(Stored(L"Keys", L"NextGame"), L"Alt+Home");
  std::vector<std::wstring> lines;
  const Settings loaded = LoadSettings(&lines);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(loaded.characterKeysOn);
  EXPECT_EQ(loaded.characterKeys, s.characterKeys);
  EXPECT_EQ(loaded.nextGameKey, s.nextGameKey);
}

TEST_F(SettingsFile, SaveWritesEveryKeyAndReadsBackThroughTheProfileFunctions) {
  Settings s;
  s.characterCount = 7;
  s.names[1] = L"Aria";
  s.names[2] = L"";
  s.names[3] = L"Ren\u00E9e";
  s.names[5] = L"\u5929\u4F7F";  // above the count: saved all the same
  s.names[6] = L" x\ty ";
  s.closeSteamAfterStart = true;
  s.restoreWindowPlaces = false;
  s.frontGameFullSpeed = true;
  SaveSettings(s);

  EXPECT_EQ(Stored(L"Characters", L"Count"), L"6");
  EXPECT_EQ(Stored(L"Characters", L"Name1"), L"Aria");
  EXPECT_EQ(Stored(L"Characters", L"Name2"), L"Character 2");
  EXPECT_EQ(Stored(L"Characters", L"Name3"), L"Ren\u00E9e");
  EXPECT_EQ(Stored(L"Characters", L"Name4"), L"Character 4");
  EXPECT_EQ(Stored(L"Characters", L"Name5"), L"\u5929\u4F7F");
  EXPECT_EQ(Stored(L"Characters", L"Name6"), L"xy");
  EXPECT_EQ(Stored(L"Options", L"CloseSteamAfterStart"), L"1");
  EXPECT_EQ(Stored(L"Options", L"RestoreWindowPlaces"), L"0");
  EXPECT_EQ(Stored(L"Options", L"StartOneAfterAnother"), L"0");
  EXPECT_EQ(Stored(L"Options", L"FrontGameFullSpeed"), L"1");
  EXPECT_EQ(Stored(L"Options", L"CharacterShortcuts"), L"0");
  EXPECT_EQ(Stored(L"Options", L"CheckForUpdates"), L"1");
  EXPECT_EQ(Stored(L"Options", L"KeepInNotificationArea"), L"0");

  // It stays a UTF-16 LE file, so any script survives.
  const std::string bytes = ReadBytes(SettingsFilePath());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(DecodeTextBytes(bytes).find(L"Name5=\u5929\u4F7F"), std::wstring::npos);

  const Settings loaded = LoadSettings();
  EXPECT_EQ(loaded.characterCount, 6);
  EXPECT_EQ(loaded.names[5], L"\u5929\u4F7F");
  EXPECT_TRUE(loaded.closeSteamAfterStart);
  EXPECT_FALSE(loaded.restoreWindowPlaces);
  EXPECT_TRUE(loaded.frontGameFullSpeed);

  s.characterCount = 1;
  s.closeSteamAfterStart = false;
  SaveSettings(s);
  EXPECT_EQ(Stored(L"Characters", L"Count"), L"2");
  EXPECT_EQ(Stored(L"Options", L"CloseSteamAfterStart"), L"0");
}

// Regression: the profile functions rewrote the settings file in place, so a crash or power
// loss during a save could leave it cut short. A second name of the old file shows whether
// the save wrote into that file: it must stay whole while the new file takes its place.
TEST_F(SettingsFile, SaveReplacesTheFileAndNeverWritesIntoTheOldOne) {
  Store(L"Unknown", L"Kept", L"yes");  // whatever else the file holds goes along
  Settings s;
  s.names[1] = L"Old";
  SaveSettings(s);
  const std::string before = ReadBytes(SettingsFilePath());
  ASSERT_TRUE(CreateHardLinkW(Witness().c_str(), SettingsFilePath().c_str(), nullptr));

  const wchar_t* names[] = {L"New", L"Newer", L"\u5929\u4F7F"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(WideToUtf8(name));
    s.names[1] = name;
    SaveSettings(s);
    EXPECT_EQ(LoadSettings().names[1], name);
    const std::string bytes = ReadBytes(SettingsFilePath());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Stored(L"Unknown", L"Kept"), L"yes");
    EXPECT_FALSE(FileExists(SettingsFilePath() + L".new")) << "nothing is left beside the file";
  }
  EXPECT_EQ(ReadBytes(Witness()), before) << "the old file was written in place";
}

// Regression: a save replaces the file by a move, which Windows refuses while any other program
// holds the file open without delete sharing, as the profile functions and most readers do. The
// save was then dropped without a word: a player's new names were lost because a test, a virus
// scanner or an editor was reading the file at that moment. A reader that lets go soon is waited
// for; one that holds on gets the keys written into the file itself, as a plain profile write would.
TEST_F(SettingsFile, SaveIsKeptWhileAnotherProgramReadsTheFile) {
  struct Case {
    const char* why;
    DWORD holdMs;  // how long the reader keeps the file open after the save began; 0: until it returned
  };
  const Case cases[] = {
      {"a reader that lets go within the wait: the file is replaced whole", 300},
      {"a reader that holds on through the save: the keys are written in place", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Settings old;
    old.names[1] = L"Before";
    SaveSettings(old);
    UniqueFile reader(CreateFileW(SettingsFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    std::thread letGo;
    if (c.holdMs > 0) {
      letGo = std::thread([&reader, &c] {
        Sleep(c.holdMs);
        reader.Reset();
      });
    }
    Settings next;
    next.characterCount = 3;
    next.names[1] = L"After";
    SaveSettings(next);
    if (letGo.joinable()) letGo.join();
    reader.Reset();

    const Settings loaded = LoadSettings();
    EXPECT_EQ(loaded.characterCount, 3);
    EXPECT_EQ(loaded.names[1], L"After");
    EXPECT_FALSE(FileExists(SettingsFilePath() + L".new")) << "nothing is left beside the file";
  }
}

TEST(BoxReadyMarkerPath, LiesInTheLocalDataFolder) {
  EXPECT_EQ(BoxReadyMarkerPath(), KnownFolder(FOLDERID_LocalAppData) + L"\\VelmoraDodududi\\box-ready.txt");
}

}  // namespace
