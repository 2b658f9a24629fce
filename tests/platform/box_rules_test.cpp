/*
 * Table-driven tests of the pure rules the platform layer uses for box names, box-relative paths,
 * drive device paths, service image paths and the argument strings it passes to the platform's
 * programs. Each test runs its rows through one function under test. SCOPED_TRACE carries the
 * input, so a failing row names itself. The tests share no state, so they may run in any order.
 */
#include <gtest/gtest.h>

#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/box_preparation.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/text.h"

using namespace shared;  // the platform layer under test

namespace {

// The empty name is box 1, and a case-insensitive prefix followed by 2 to 99 gives that number,
// leading zeros allowed. Every other input gives 0: 1, 0, 100, no digits, signs, spaces, trailing
// letters or text before the prefix.
TEST(BoxNumber, MapsOurBoxNamesAndRejectsTheRest) {
  struct Case {
    std::wstring name;
    int number;
  } cases[] = {
      {L"", 1},
      {L"VelmoraAccount2", 2},
      {L"velmoraaccount6", 6},
      {L"VELMORAACCOUNT9", 9},
      {L"VelmoraAccount02", 2},
      {L"VelmoraAccount99", 99},
      {L"VelmoraAccount099", 99},
      {L"VelmoraAccount1", 0},
      {L"VelmoraAccount0", 0},
      {L"VelmoraAccount100", 0},
      {L"VelmoraAccount", 0},
      {L"VelmoraAccount3x", 0},
      {L"VelmoraAccount-3", 0},
      {L"VelmoraAccount 3", 0},
      {L"DefaultBox", 0},
      {L"XVelmoraAccount2", 0},
      {L"VelmoraAccount99999999999999999999", 0},  // no overflow into a small number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    EXPECT_EQ(BoxNumber(c.name), c.number);
  }
  // BoxName and BoxNumber must round-trip for every preparable box, 2 to 9.
  for (int n = 2; n <= 9; ++n) EXPECT_EQ(BoxNumber(BoxName(n)), n);
  EXPECT_EQ(BoxName(2), L"VelmoraAccount2");
}

// Preparable is narrower than BoxNumber's range: box 10 has a valid number but is rejected, and so
// are the empty name and box 1.
TEST(IsPreparableBox, OnlyTheBoxesOfCharactersTwoToNine) {
  struct Case {
    std::wstring name;
    bool preparable;
  } cases[] = {
      {L"", false},  // no box: the computer's own Steam
      {L"VelmoraAccount1", false},
      {L"VelmoraAccount2", true},
      {L"VelmoraAccount6", true},
      {L"VelmoraAccount9", true},
      {L"VelmoraAccount10", false},
      {L"VelmoraAccount", false},
      {L"DefaultBox", false},
      {L"XVelmoraAccount2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    EXPECT_EQ(IsPreparableBox(c.name), c.preparable);
  }
}

TEST(MapIntoBox, ProfilePathsGoToUserCurrentTheRestToTheirDrive) {
  const std::wstring root = L"C:\\Sandbox\\alice\\VelmoraAccount2";
  const std::wstring profile = L"C:\\Users\\alice";
  struct Case {
    std::wstring host, profile, mapped;
  } cases[] = {
      {L"C:\\Users\\alice\\AppData\\Local\\VelmoraDodududi\\box-ready.txt", profile,
       root + L"\\user\\current\\AppData\\Local\\VelmoraDodududi\\box-ready.txt"},
      {L"c:/users/ALICE/x.txt", profile, root + L"\\user\\current\\x.txt"},
      // The profile folder itself: nothing follows, so the joined path ends with its separator.
      {L"C:\\Users\\alice", profile, root + L"\\user\\current\\"},
      {L"C:\\Users\\alice\\", profile, root + L"\\user\\current\\"},
      {L"C:\\Users\\alice2\\x", profile, root + L"\\drive\\C\\Users\\alice2\\x"},
      {L"d:\\Games\\Steam", profile, root + L"\\drive\\D\\Games\\Steam"},
      {L"d:\\", profile, root + L"\\drive\\D\\"},
      {L"e:", profile, root + L"\\drive\\E\\"},
      {L"C:\\Users\\alice\\x", L"", root + L"\\drive\\C\\Users\\alice\\x"},
      {L"C:\\Users\\alice\\x", L"C:\\Users\\alice\\", root + L"\\user\\current\\x"},
      {L"\\\\server\\share\\x", profile, L""},
      {L"relative\\x", profile, L""},
      {L"", profile, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.host + L" | " + c.profile));
    EXPECT_EQ(MapIntoBox(root, c.host, c.profile), c.mapped);
  }
}

// Going by the comments, the index is the letter's offset from A, so 2 is C:.
TEST(BoxFilePathToFolder, TakesDosPathsAndDevicePathsOfMountedDrives) {
  DriveDevices devices;
  devices[2] = L"\\Device\\HarddiskVolume3";   // C:
  devices[3] = L"\\Device\\HarddiskVolume30";  // D:
  // E:'s device also matches C:'s prefix, and the lower index, C:, wins.
  devices[4] = L"\\Device\\HarddiskVolume3\\inner";  // E: a folder of C:'s volume
  struct Case {
    std::wstring platformPath, folder;
  } cases[] = {
      {L"\\??\\C:\\Sandbox\\alice\\VelmoraAccount2", L"C:\\Sandbox\\alice\\VelmoraAccount2"},
      {L"\\Device\\HarddiskVolume30\\Sandbox\\x", L"D:\\Sandbox\\x"},
      {L"\\device\\harddiskvolume3\\Sandbox\\x", L"C:\\Sandbox\\x"},
      {L"\\Device\\HarddiskVolume3\\inner\\x", L"C:\\inner\\x"},  // the first letter that matches wins
      {L"\\Device\\HarddiskVolume3", L""},                        // the device alone is no folder
      {L"\\Device\\HarddiskVolume4\\Sandbox", L""},
      {L"\\Device\\HarddiskVolume300\\Sandbox", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.platformPath));
    EXPECT_EQ(BoxFilePathToFolder(c.platformPath, devices), c.folder);
  }
}

// The root is <drive>\Sandbox\<user>\<box>, and an empty system drive falls back to C:.
TEST(DefaultBoxRoot, UsesTheSystemDriveOrC) {
  EXPECT_EQ(DefaultBoxRoot(L"D:", L"alice", L"VelmoraAccount2"), L"D:\\Sandbox\\alice\\VelmoraAccount2");
  EXPECT_EQ(DefaultBoxRoot(L"", L"alice", L"VelmoraAccount3"), L"C:\\Sandbox\\alice\\VelmoraAccount3");
}

// The folder is the part before the last separator of the program path. Quotes are stripped and
// anything after a closing quote is dropped. An unclosed quote still yields the folder, while a
// bare file name or empty quotes give an empty result.
TEST(ImagePathFolder, AcceptsQuotedAndPlainPaths) {
  struct Case {
    std::wstring imagePath, folder;
  } cases[] = {
      {L"\"C:\\Program Files\\Cloister\\ClstSvc.exe\"", L"C:\\Program Files\\Cloister"},
      {L"C:\\Program Files\\Cloister\\ClstSvc.exe", L"C:\\Program Files\\Cloister"},
      {L"\"C:\\Program Files\\Cloister\\ClstSvc.exe\" -service", L"C:\\Program Files\\Cloister"},
      {L"\"C:\\Program Files\\Cloister\\ClstSvc.exe", L"C:\\Program Files\\Cloister"},  // no closing quote
      {L"\"\"", L""},
      {L"\"", L""},
      {L"ClstSvc.exe", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.imagePath));
    EXPECT_EQ(ImagePathFolder(c.imagePath), c.folder);
  }
}

// Strings are assembled verbatim. A setting value is quoted only when it is non-empty, and an
// embedded quote is left unescaped. For run-in-box, the options appear only when non-empty, the
// program is always quoted, and an empty argument list leaves no trailing space.
TEST(PlatformArguments, AreBuiltExactlyAndNeverEscaped) {
  EXPECT_EQ(QuerySettingArguments(L"VelmoraAccount2", L"Enabled"), L"query VelmoraAccount2 Enabled");
  EXPECT_EQ(SetSettingArguments(L"VelmoraAccount2", L"BorderColor", L"#00FF00,off,6"),
            L"set VelmoraAccount2 BorderColor \"#00FF00,off,6\"");
  EXPECT_EQ(SetSettingArguments(L"VelmoraAccount2", L"OpenFilePath", L"D:\\My Games\\Velmora"),
            L"set VelmoraAccount2 OpenFilePath \"D:\\My Games\\Velmora\"");
  EXPECT_EQ(SetSettingArguments(L"VelmoraAccount2", L"Enabled", L""), L"set VelmoraAccount2 Enabled");
  EXPECT_EQ(SetSettingArguments(L"S", L"N", L"a\"b"), L"set S N \"a\"b\"");

  EXPECT_EQ(RunInBoxArguments(L"VelmoraAccount2", L"/hide_window /wait", L"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe",
                              L"--prepare-box"),
            L"/box:VelmoraAccount2 /hide_window /wait \"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe\" "
            L"--prepare-box");
  EXPECT_EQ(RunInBoxArguments(L"VelmoraAccount2", L"", L"C:\\Steam\\steam.exe", L"-silent -applaunch 604118"),
            L"/box:VelmoraAccount2 \"C:\\Steam\\steam.exe\" -silent -applaunch 604118");
  EXPECT_EQ(RunInBoxArguments(L"B", L"", L"C:\\x.exe", L""), L"/box:B \"C:\\x.exe\"");
}

}  // namespace
