// The setup program's decisions taken from values: options, the elevation result, the
// platform's uninstall command, the uninstall entry and what the page says.

#include <gtest/gtest.h>

#include <windows.h>

#include "setup/command_line.h"
#include "setup/elevation.h"
#include "setup/fresh_folder.h"
#include "setup/install_layout.h"
#include "setup/page_texts.h"
#include "setup/uninstall.h"
#include "shared/files.h"
#include "tests/support/scratch.h"
#include "ui/page.h"
#include "velmora_version.h"

namespace {

TEST(SetupCommandLine, OptionsAreWholeArgumentsInAnyCaseAndPosition) {
  struct Case {
    const wchar_t* line;
    const wchar_t* option;
    bool found;
  };
  const Case cases[] = {
      {L"/install", L"/install", true},
      {L"/INSTALL", L"/install", true},
      {L"other /Uninstall", L"/uninstall", true},
      {L"/uninstall /s", L"/S", true},
      {L"\"/S\"", L"/S", true},
      {L"", L"/S", false},
      {L"/S", L"x", false},  // the stand-in program name is never an argument
      {L"/installer", L"/install", false},
      {L"-install", L"/install", false},
      {L"\"/uninstall /S\"", L"/S", false},  // one quoted argument is not two options
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line [" << std::string(c.line, c.line + wcslen(c.line)) << "]");
    EXPECT_EQ(HasArg(c.line, c.option), c.found);
  }
}

TEST(SetupCommandLine, ChoosesTheRunFromTheOptions) {
  struct Case {
    const wchar_t* line;
    SetupAction action;
  };
  const Case cases[] = {
      {L"", SetupAction::InstallPage},
      {L"unknown", SetupAction::InstallPage},
      {L"/S", SetupAction::SilentInstall},
      {L"/s", SetupAction::SilentInstall},
      {L"/uninstall", SetupAction::RemovePage},
      {L"/uninstall /S", SetupAction::SilentRemove},
      {L"/S /UNINSTALL", SetupAction::SilentRemove},
      {L"/install", SetupAction::Install},
      {L"/douninstall", SetupAction::DoUninstall},
      {L"/uninstall /S /install", SetupAction::Install},  // "/install" wins over everything
      {L"/douninstall /install", SetupAction::Install},
      {L"/uninstall /douninstall /S", SetupAction::DoUninstall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line [" << std::string(c.line, c.line + wcslen(c.line)) << "]");
    EXPECT_EQ(static_cast<int>(ChooseSetupAction(c.line)), static_cast<int>(c.action));
  }
  // The elevated copy gets the mode alone, never "/S".
  EXPECT_STREQ(ModeArgument(true), L"/douninstall");
  EXPECT_STREQ(ModeArgument(false), L"/install");
}

TEST(SetupCommandLine, SameFolderIgnoresCaseAndTrailingSeparators) {
  EXPECT_TRUE(SameFolder(L"C:\\Program Files\\Velmora Dodududi", L"c:\\program files\\VELMORA DODUDUDI\\"));
  EXPECT_TRUE(SameFolder(L"C:/Program Files/Velmora Dodududi", L"C:\\Program Files\\Velmora Dodududi"));
  EXPECT_FALSE(SameFolder(L"C:\\Users\\me\\AppData\\Local\\Temp", L"C:\\Program Files\\Velmora Dodududi"));
  EXPECT_FALSE(SameFolder(L"C:\\Program Files\\Velmora Dodududi2", L"C:\\Program Files\\Velmora Dodududi"));
}

TEST(SetupElevation, ADeclinedPromptIsTwelveEveryOtherFailureThirteen) {
  EXPECT_EQ(ElevationStartFailure(ERROR_CANCELLED), 12);
  for (DWORD error : {DWORD{ERROR_SUCCESS}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED},
                      DWORD{ERROR_INVALID_HANDLE}, DWORD{740} /* elevation required */}) {
    EXPECT_EQ(ElevationStartFailure(error), 13) << error;
  }
}

TEST(SetupUninstall, SplitsThePlatformsUninstallCommand) {
  struct Case {
    const wchar_t* line;
    const wchar_t* program;
    const wchar_t* arguments;
  };
  const Case cases[] = {
      {L"\"C:\\Program Files\\Cloister\\Uninstall.exe\" /S", L"C:\\Program Files\\Cloister\\Uninstall.exe", L"/S"},
      {L"C:\\Cloister\\un.exe /S /remove", L"C:\\Cloister\\un.exe", L"/S /remove"},
      {L"\"C:\\Cloister\\un.exe\"", L"C:\\Cloister\\un.exe", L""},
      // Arguments come as they are split: their quotes are gone and none are added.
      {L"un.exe \"/D=C:\\a b\"  /x", L"un.exe", L"/D=C:\\a b /x"},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    const SplitCommand split = SplitUninstallCommand(c.line);
    EXPECT_EQ(split.program, c.program);
    EXPECT_EQ(split.arguments, c.arguments);
  }
}

TEST(SetupInstall, UninstallEntryHoldsEveryValueInOrder) {
  const std::vector<RegistryValue> values = UninstallEntryValues(L"C:\\Program Files\\Velmora Dodududi");
  struct Expected {
    const wchar_t* name;
    DWORD type;
    const wchar_t* text;
    DWORD number;
  };
  const Expected expected[] = {
      {L"DisplayName", REG_SZ, L"Velmora Dodududi (two Velmora Chronicles characters at once)", 0},
      {L"DisplayIcon", REG_SZ, L"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe", 0},
      {L"DisplayVersion", REG_SZ, kProductVersion, 0},
      {L"Publisher", REG_SZ, L"Lantern Fellowship", 0},
      {L"InstallLocation", REG_SZ, L"C:\\Program Files\\Velmora Dodududi", 0},
      {L"UninstallString", REG_SZ, L"\"C:\\Program Files\\Velmora Dodududi\\Uninstall.exe\" /uninstall", 0},
      {L"QuietUninstallString", REG_SZ, L"\"C:\\Program Files\\Velmora Dodududi\\Uninstall.exe\" /uninstall /S", 0},
      {L"NoModify", REG_DWORD, L"", 1},
      {L"NoRepair", REG_DWORD, L"", 1},
      {L"EstimatedSize", REG_DWORD, L"", 4096},
  };
  ASSERT_EQ(values.size(), std::size(expected));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name);
    EXPECT_EQ(values[i].type, expected[i].type) << i;
    EXPECT_EQ(values[i].text, expected[i].text);
    EXPECT_EQ(values[i].number, expected[i].number) << i;
  }
  EXPECT_STREQ(kProductVersion, L"1.1.0");
}

TEST(SetupFreshFolder, NamesAreRandomAndAnExistingFolderIsNeverTaken) {
  const std::wstring a = RandomFolderName(L"VelmoraDodududi-setup");
  const std::wstring b = RandomFolderName(L"VelmoraDodududi-setup");
  EXPECT_EQ(a.size(), std::wstring(L"VelmoraDodududi-setup-").size() + 16);
  EXPECT_EQ(a.rfind(L"VelmoraDodududi-setup-", 0), 0u);
  EXPECT_NE(a, b);

  testing_support::ScratchFolder scratch;
  // The fixed name an earlier version used, filled by someone else, stays untouched.
  ASSERT_TRUE(testing_support::WriteBytes(scratch / L"VelmoraDodududi-setup\\version.dll", "planted"));
  const std::wstring made = CreateFreshFolder(scratch.Path(), L"VelmoraDodududi-setup");
  ASSERT_FALSE(made.empty());
  EXPECT_NE(made, scratch / L"VelmoraDodududi-setup");
  EXPECT_TRUE(FolderExists(made));
  EXPECT_FALSE(FileExists(made + L"\\version.dll"));
  EXPECT_NE(CreateFreshFolder(scratch.Path(), L"VelmoraDodududi-setup"), made);
  // A parent that cannot hold folders gives nothing.
  ASSERT_TRUE(testing_support::WriteBytes(scratch / L"file", "x"));
  EXPECT_TRUE(CreateFreshFolder(scratch / L"file", L"VelmoraDodududi-setup").empty());
}

std::vector<std::wstring> Texts(const PageContents& page) {
  std::vector<std::wstring> texts;
  for (const PageText& text : page.texts) texts.push_back(text.text);
  return texts;
}

TEST(SetupPageTexts, OfferFollowsSteamAndTheGame) {
  const PageContents both = SetupPageContents(false, Offer, 0, {true, true});
  ASSERT_EQ(both.texts.size(), 5u);
  EXPECT_EQ(both.texts[2].text, L"\u2714  Steam is installed");
  EXPECT_EQ(both.texts[2].colour, RGB(46, 125, 50));
  EXPECT_EQ(both.texts[3].text, L"\u2714  Velmora Chronicles is installed");
  EXPECT_EQ(both.texts[4].points, 14);
  ASSERT_EQ(both.buttons.size(), 2u);
  EXPECT_EQ(both.buttons[0].id, kStartJobButton);
  EXPECT_EQ(both.buttons[0].label, L"Install");
  EXPECT_EQ(both.buttons[0].style, ui::Green);
  EXPECT_EQ(both.buttons[1].label, L"Cancel");
  EXPECT_FALSE(both.buttons[1].left);

  const PageContents none = SetupPageContents(false, Offer, 0, {false, false});
  EXPECT_EQ(none.texts[2].text, L"\u2718  Steam is not installed yet");
  EXPECT_EQ(none.texts[2].colour, RGB(183, 28, 28));
  EXPECT_EQ(none.texts[3].text, L"\u2718  Velmora Chronicles is not installed yet");
  EXPECT_EQ(none.texts[4].text.rfind(L"Please install Steam first", 0), 0u);
  EXPECT_EQ(none.buttons[0].id, kGetSteamButton);
  EXPECT_EQ(none.buttons[0].style, ui::Blue);

  // A missing game alone does not stop the install.
  const PageContents noGame = SetupPageContents(false, Offer, 0, {true, false});
  EXPECT_EQ(noGame.buttons[0].label, L"Install");
  EXPECT_EQ(noGame.texts[3].colour, RGB(183, 28, 28));
}

TEST(SetupPageTexts, FailureTextsByResult) {
  struct Case {
    bool remove;
    int result;
    const wchar_t* text;
  };
  const Case cases[] = {
      {false, 12, L"Windows did not allow the installation. Click \"Try again\" and choose Yes when Windows asks."},
      {false, 10, L"A part that lets the second Steam run could not be installed. Restart the computer and try again."},
      {false, 11, L"The files could not be put in place. Restart the computer and try again."},
      {false, 13, L"The files could not be put in place. Restart the computer and try again."},
      {true, 12, L"Windows did not allow it. Click \"Try again\" and choose Yes when Windows asks."},
      {true, 13, L"Something could not be removed. Restart the computer and try again."},
      {true, 1, L"Something could not be removed. Restart the computer and try again."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureText(c.remove, c.result), c.text) << c.remove << " " << c.result;
    const PageContents page = SetupPageContents(c.remove, Failed, c.result, {});
    EXPECT_EQ(Texts(page), (std::vector<std::wstring>{L"That did not work", c.text}));
    ASSERT_EQ(page.buttons.size(), 2u);
    EXPECT_EQ(page.buttons[0].label, L"Try again");
    EXPECT_EQ(page.buttons[0].style, c.remove ? ui::Red : ui::Green);
    EXPECT_EQ(page.buttons[1].id, kCloseButton);
  }
}

TEST(SetupPageTexts, WorkingShowsNoButtonsAndDoneTheNextStep) {
  for (bool remove : {false, true}) {
    EXPECT_TRUE(SetupPageContents(remove, Working, 0, {}).buttons.empty());
  }
  const PageContents installed = SetupPageContents(false, Done, 0, {});
  EXPECT_EQ(installed.texts[0].text, L"All done!");
  EXPECT_EQ(installed.buttons[0].label, L"Start it now");
  EXPECT_EQ(installed.buttons[0].id, kStartLauncherButton);
  const PageContents removed = SetupPageContents(true, Done, 0, {});
  EXPECT_EQ(Texts(removed), (std::vector<std::wstring>{L"Velmora Dodududi has been removed."}));
  ASSERT_EQ(removed.buttons.size(), 1u);
  EXPECT_EQ(removed.buttons[0].label, L"Close");
  const PageContents offerRemove = SetupPageContents(true, Offer, 0, {});
  EXPECT_EQ(offerRemove.buttons[0].label, L"Remove");
  EXPECT_EQ(offerRemove.buttons[0].style, ui::Red);
  EXPECT_EQ(offerRemove.buttons[1].label, L"Keep it");
}

}  // namespace
