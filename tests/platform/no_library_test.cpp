#include <gtest/gtest.h>

#include "shared/box_commands.h"
#include "shared/box_paths.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/process.h"
#include "standins/cloister/install.h"
#include "standins/common/platform_files.h"
#include "tests/platform/process_support.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using platform_tests::WaitForOneProcess;
using standin::kStandinPlatformFolder;

// Without the platform's library every process counts as outside the boxes and box roots are
// the default ones; a library that appears later is loaded at the next call.
TEST(PlatformWithoutLibrary, AnswersEmptyUntilTheLibraryAppears) {
  ASSERT_TRUE(standin::InstallStandinPlatform());
  const std::wstring library = std::wstring(kStandinPlatformFolder) + L"\\ClstDll.dll";
  const std::wstring aside = library + L".aside";
  ASSERT_TRUE(MoveFileW(library.c_str(), aside.c_str()));
  standin::WriteIniValue(standin::SettingsIniPath(kStandinPlatformFolder), L"VelmoraAccount2", L"FileRootPath",
                         L"\\??\\C:\\Elsewhere\\VelmoraAccount2");

  testing_support::ScratchFolder scratch;
  const std::wstring steam = scratch / L"steam.exe";
  ASSERT_TRUE(CopyFileW(platform_tests::ChildProgram().c_str(), steam.c_str(), FALSE));
  ASSERT_TRUE(RunInBox(L"VelmoraAccount2", L"", steam, L"sleep 60000", false, 0));
  const DWORD boxed = WaitForOneProcess(L"steam.exe");
  ASSERT_NE(boxed, 0u);

  EXPECT_EQ(LoadPlatformApi().module, nullptr);
  EXPECT_EQ(ProcessBoxName(boxed), L"");
  EXPECT_TRUE(IsUnboxedSteamRunning());  // a box's Steam cannot be told apart
  wchar_t user[256] = {};
  DWORD length = 256;
  GetUserNameW(user, &length);
  EXPECT_EQ(BoxRootFolder(L"VelmoraAccount2"),
            DefaultBoxRoot(EnvironmentVariable(L"SystemDrive"), user, L"VelmoraAccount2"));

  ASSERT_TRUE(MoveFileW(aside.c_str(), library.c_str()));
  EXPECT_EQ(ProcessBoxName(boxed), L"VelmoraAccount2");
  EXPECT_NE(LoadPlatformApi().queryProcess, nullptr);
  EXPECT_NE(LoadPlatformApi().queryBoxPath, nullptr);
  EXPECT_FALSE(IsUnboxedSteamRunning());
  EXPECT_EQ(BoxRootFolder(L"VelmoraAccount2"), L"C:\\Elsewhere\\VelmoraAccount2");

  TerminateBoxPrograms(L"VelmoraAccount2");
  EXPECT_TRUE(ListProcessIds(L"steam.exe").empty());

  // Removed again: no folder, no service, and the loaded library answers nothing new.
  standin::UninstallStandinPlatform();
  EXPECT_EQ(PlatformFolder(), L"");
  EXPECT_FALSE(IsPlatformServiceRunning());
  EXPECT_FALSE(RunInBox(L"VelmoraAccount2", L"", steam, L"exit 0", true, 5000));
}

}  // namespace
