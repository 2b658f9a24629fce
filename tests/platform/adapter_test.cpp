#include <gtest/gtest.h>

#include <algorithm>

#include "shared/box_commands.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/process.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "standins/common/platform_files.h"
#include "tests/platform/process_support.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using platform_tests::ChildProgram;
using platform_tests::EndProcess;
using platform_tests::LogLinesSince;
using platform_tests::LogMessage;
using platform_tests::LogSize;
using platform_tests::WaitForOneProcess;
using standin::kStandinPlatformFolder;
using testing_support::ScratchFolder;
using Lines = std::vector<std::wstring>;

// The platform's service key. PlatformFolder reads its ImagePath value, and several tests rewrite
// or delete that value.
constexpr wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\ClstSvc";

const std::wstring kFolder = kStandinPlatformFolder;

// The size counts the terminating null: "ab" is (2 + 1) * 2 = 6 bytes. The result is not checked,
// so a failed write only shows up in later expectations.
void SetImagePath(const std::wstring& value) {
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, kServiceKey, L"ImagePath", REG_EXPAND_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void SetStandinSetting(const std::wstring& section, const std::wstring& name, const std::wstring& value) {
  standin::WriteIniValue(standin::SettingsIniPath(kFolder), section, name, value);
}

std::wstring StandinSetting(const std::wstring& section, const std::wstring& name) {
  return standin::ReadIniValue(standin::SettingsIniPath(kFolder), section, name);
}

// Reduces each log line to the part LogMessage extracts, so the comparisons only look at message
// text.
Lines Messages(const Lines& lines) {
  Lines messages;
  for (const std::wstring& line : lines) messages.push_back(LogMessage(line));
  return messages;
}

// Used to make failure output readable. Every line ends in a newline, so an empty list gives "",
// which is how the call log is shown to be empty.
std::string Joined(const Lines& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\n";
  return WideToUtf8(text);
}

// The child program under a name of its own, so a test finds exactly its processes.
std::wstring NamedChild(const ScratchFolder& scratch, const std::wstring& name) {
  const std::wstring copy = scratch / name;
  // FALSE lets the copy overwrite an earlier one. The result is not checked, so a failed copy
  // surfaces later as a missing process or a failed run.
  CopyFileW(ChildProgram().c_str(), copy.c_str(), FALSE);
  return copy;
}

class PlatformAdapter : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(standin::InstallStandinPlatform()); }
  static void TearDownTestSuite() { standin::UninstallStandinPlatform(); }

  void SetUp() override {
    SetImagePath(Quote(kFolder + L"\\ClstSvc.exe"));
    // Deleting both ini files means no box setting and no FailSet or Hang directive carries over
    // from an earlier test.
    DeleteFileW(standin::SettingsIniPath(kFolder).c_str());
    DeleteFileW(standin::ControlIniPath(kFolder).c_str());
    // Clearing the log lets each test compare the whole call log against an exact list.
    standin::ClearCallLog();
  }
};

TEST_F(PlatformAdapter, PlatformFolderFollowsTheServicesImagePath) {
  struct Case {
    const char* what;
    std::wstring imagePath, folder;
  } cases[] = {
      {"quoted", L"\"" + kFolder + L"\\ClstSvc.exe\"", kFolder},
      {"plain", kFolder + L"\\ClstSvc.exe", kFolder},
      {"quoted with an argument", L"\"" + kFolder + L"\\ClstSvc.exe\" -service", kFolder},
      {"no closing quote", L"\"" + kFolder + L"\\ClstSvc.exe", kFolder},
      {"plain with an argument without a backslash", kFolder + L"\\ClstSvc.exe -service", kFolder},
      // Unquoted, everything up to the last backslash is taken as the folder.
      {"plain with a path argument", kFolder + L"\\ClstSvc.exe -log C:\\temp\\x", L""},
      {"only quotes", L"\"\"", L""},
      {"a bare name", L"ClstSvc.exe", L""},
      {"empty", L"", L""},
      {"another folder", L"\"C:\\windows\\ClstSvc.exe\"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetImagePath(c.imagePath);
    EXPECT_EQ(PlatformFolder(), c.folder);
  }
  // With the value deleted, nothing remains to parse and the result is "".
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kServiceKey, L"ImagePath");
  EXPECT_EQ(PlatformFolder(), L"");
}

TEST_F(PlatformAdapter, PlatformFolderNeedsBothPrograms) {
  // The check runs for each of the two programs in turn. Each is renamed aside rather than
  // deleted, so it can be put back before the next round.
  for (const wchar_t* program : {L"ClstIni.exe", L"Portal.exe"}) {
    SCOPED_TRACE(WideToUtf8(program));
    const std::wstring path = kFolder + L"\\" + program;
    const std::wstring aside = path + L".aside";
    ASSERT_TRUE(MoveFileW(path.c_str(), aside.c_str()));
    EXPECT_EQ(PlatformFolder(), L"");
    // An incomplete platform: every command does nothing and reports failure, without a log line.
    const size_t logSize = LogSize();
    EXPECT_EQ(QueryPlatformSetting(L"VelmoraAccount2", L"Enabled"), L"");
    EXPECT_FALSE(SetPlatformSetting(L"VelmoraAccount2", L"Enabled", L"y"));
    EXPECT_FALSE(RunInBox(L"VelmoraAccount2", L"", ChildProgram(), L"exit 0", true, 5000));
    // ReloadPlatformConfig returns nothing, so only the absence of new log lines shows that it did
    // nothing.
    ReloadPlatformConfig();
    EXPECT_TRUE(LogLinesSince(logSize).empty());
    ASSERT_TRUE(MoveFileW(aside.c_str(), path.c_str()));
    EXPECT_EQ(PlatformFolder(), kFolder);
  }
  // An empty call log across both rounds shows that neither program was run at all while the
  // platform was incomplete.
  EXPECT_EQ(Joined(standin::ReadCallLog()), "");
}

TEST_F(PlatformAdapter, UninstallCommandComesFromTheFirstEntryThatHasOne) {
  const std::wstring first = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cloister";
  const std::wstring second = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cloister-Plus_is1";
  // An ASSERT inside a void lambda only returns from the lambda, so a failed key creation is
  // reported but the test keeps going.
  auto set = [](const std::wstring& key, const std::wstring& value, REGSAM view) {
    UniqueKey handle;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                              handle.Put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle.Get(), L"QuietUninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  // The result is ignored, so removing a key that does not exist is harmless.
  auto remove = [](const std::wstring& key, REGSAM view) { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0); };
  remove(first, KEY_WOW64_64KEY);
  remove(second, KEY_WOW64_64KEY);
  // With neither uninstall entry present, there is no command to return.
  EXPECT_EQ(PlatformUninstallCommand(), L"");

  set(first, L"\"C:\\Program Files\\Cloister\\uninst.exe\" /S", KEY_WOW64_32KEY);
  // Written only in the 32-bit registry view, the first entry is invisible to the layer.
  EXPECT_EQ(PlatformUninstallCommand(), L"") << "only the 64-bit view counts";
  remove(first, KEY_WOW64_32KEY);

  set(second, L"\"C:\\Program Files\\Cloister\\unins000.exe\" /SILENT", KEY_WOW64_64KEY);
  // The first entry is missing, so the second entry's command is used.
  EXPECT_EQ(PlatformUninstallCommand(), L"\"C:\\Program Files\\Cloister\\unins000.exe\" /SILENT");
  set(first, L"", KEY_WOW64_64KEY);
  // An empty value in the first entry does not count, and the lookup falls through to the second
  // entry.
  EXPECT_EQ(PlatformUninstallCommand(), L"\"C:\\Program Files\\Cloister\\unins000.exe\" /SILENT");
  set(first, L"\"C:\\Program Files\\Cloister\\uninst.exe\" /S", KEY_WOW64_64KEY);
  // Once the first entry has a non-empty command, it wins over the second.
  EXPECT_EQ(PlatformUninstallCommand(), L"\"C:\\Program Files\\Cloister\\uninst.exe\" /S");
  remove(first, KEY_WOW64_64KEY);
  remove(second, KEY_WOW64_64KEY);
}

TEST_F(PlatformAdapter, RunInBoxLogsEvenWhenPortalDoesNotStart) {
  const std::wstring portal = kFolder + L"\\Portal.exe";
  const std::wstring aside = portal + L".aside";
  // The real Portal.exe is moved aside and replaced by plain text, so starting it fails at process
  // creation.
  ASSERT_TRUE(MoveFileW(portal.c_str(), aside.c_str()));
  ASSERT_TRUE(testing_support::WriteBytes(portal, "not a program"));
  const size_t logSize = LogSize();
  EXPECT_FALSE(RunInBox(L"VelmoraAccount2", L"/wait", L"C:\\x.exe", L"a", true, 5000));
  DeleteFileW(portal.c_str());
  ASSERT_TRUE(MoveFileW(aside.c_str(), portal.c_str()));
  const Lines messages = Messages(LogLinesSince(logSize));
  // Exactly two lines are expected: the start failure, then the usual summary line.
  ASSERT_EQ(messages.size(), 2u) << Joined(messages);
  // Checked as a prefix (rfind at position 0 returns 0) because the error number after "(error "
  // can vary.
  EXPECT_EQ(messages[0].rfind(L"could not start \"" + portal + L"\" /box:VelmoraAccount2 /wait \"C:\\x.exe\" a (error ", 0), 0u)
      << WideToUtf8(messages[0]);
  // The summary names the program without its folder and reports 0 as the result of a program that
  // never started.
  EXPECT_EQ(messages[1], L"Portal.exe /box:VelmoraAccount2 /wait \"C:\\x.exe\" a -> 0");
}

TEST_F(PlatformAdapter, ServiceStateIsSeen) {
  ASSERT_TRUE(standin::StartStandinService());
  EXPECT_TRUE(IsPlatformServiceRunning());
  // A running service of an incomplete platform does not count.
  SetImagePath(L"\"C:\\windows\\ClstSvc.exe\"");
  EXPECT_FALSE(IsPlatformServiceRunning());
  // ImagePath is restored before stopping the service, so the last check fails only because the
  // service is stopped.
  SetImagePath(Quote(kFolder + L"\\ClstSvc.exe"));
  ASSERT_TRUE(standin::StopStandinService());
  EXPECT_FALSE(IsPlatformServiceRunning());
}

TEST_F(PlatformAdapter, SettingsAreQueriedAndSetThroughTheTool) {
  // The value contains spaces. The call log below shows how the layer quotes it on the command
  // line.
  EXPECT_TRUE(SetPlatformSetting(L"VelmoraAccount4", L"OpenFilePath", L"D:\\My Games\\Velmora Chronicles"));
  EXPECT_EQ(StandinSetting(L"VelmoraAccount4", L"OpenFilePath"), L"D:\\My Games\\Velmora Chronicles");
  EXPECT_EQ(QueryPlatformSetting(L"VelmoraAccount4", L"OpenFilePath"), L"D:\\My Games\\Velmora Chronicles");
  EXPECT_EQ(QueryPlatformSetting(L"VelmoraAccount4", L"Missing"), L"");

  // Without a value, no quotes at all are sent, and the setting goes.
  EXPECT_TRUE(SetPlatformSetting(L"VelmoraAccount4", L"OpenFilePath", L""));
  EXPECT_EQ(StandinSetting(L"VelmoraAccount4", L"OpenFilePath"), L"");
  // Queries send no quotes, and only sets with a value quote it. The direct ini reads made through
  // StandinSetting add no entries to this log.
  EXPECT_EQ(standin::ReadCallLog(), (Lines{
                                        L"ClstIni.exe set VelmoraAccount4 OpenFilePath \"D:\\My Games\\Velmora Chronicles\"",
                                        L"ClstIni.exe query VelmoraAccount4 OpenFilePath",
                                        L"ClstIni.exe query VelmoraAccount4 Missing",
                                        L"ClstIni.exe set VelmoraAccount4 OpenFilePath",
                                    }));
}

TEST_F(PlatformAdapter, FailedSetIsFalseAndLoggedWithTheExitCode) {
  standin::SetStandinControl(L"FailSet", L"VelmoraAccount4/Enabled", L"5");
  const size_t logSize = LogSize();
  EXPECT_FALSE(SetPlatformSetting(L"VelmoraAccount4", L"Enabled", L"y"));
  // The failure line names the tool without ".exe", quotes the value and ends with the exit code.
  EXPECT_EQ(Messages(LogLinesSince(logSize)), (Lines{L"ClstIni set VelmoraAccount4 Enabled \"y\" -> 5"}));
}

// ConfigureBox(3, ...) works on the box named with suffix 3, and values[i] is the target value for
// settings[i].
TEST_F(PlatformAdapter, ConfigureBoxWritesOnlyWhatDiffersAndReloadsOnce) {
  const std::wstring game = L"D:\\Steam Library\\steamapps\\common\\Velmora Chronicles";
  const Lines settings = {L"Enabled", L"ConfigLevel", L"BorderColor", L"BoxNameTitle", L"AutoRecover", L"OpenFilePath"};
  const Lines values = {L"y", L"9", L"#00FF00,off,6", L"-", L"n", game};

  // A new box: every setting is queried and set, then one reload.
  EXPECT_TRUE(ConfigureBox(3, game));
  Lines expected;
  // Each setting is queried and then set before the next one, which gives the interleaved order
  // expected below.
  for (size_t i = 0; i < settings.size(); ++i) {
    expected.push_back(L"ClstIni.exe query VelmoraAccount3 " + settings[i]);
    expected.push_back(L"ClstIni.exe set VelmoraAccount3 " + settings[i] + L" \"" + values[i] + L"\"");
    EXPECT_EQ(StandinSetting(L"VelmoraAccount3", settings[i]), values[i]);
  }
  // A single reload comes after all six settings, not one per set.
  expected.push_back(L"Portal.exe /reload");
  EXPECT_EQ(standin::ReadCallLog(), expected);

  // A configured box: six queries, nothing written, no reload.
  standin::ClearCallLog();
  // All six values already match, so the call log holds six queries and nothing else.
  EXPECT_TRUE(ConfigureBox(3, game));
  expected.clear();
  for (const std::wstring& setting : settings) expected.push_back(L"ClstIni.exe query VelmoraAccount3 " + setting);
  EXPECT_EQ(standin::ReadCallLog(), expected);

  // Without a game folder "OpenFilePath" is left alone.
  standin::ClearCallLog();
  // Without a game folder, OpenFilePath is neither queried nor set. That leaves five queries and
  // no sets, because the other five still match.
  EXPECT_TRUE(ConfigureBox(3, L""));
  EXPECT_EQ(standin::ReadCallLog().size(), 5u);
}

TEST_F(PlatformAdapter, ConfigureBoxWithOneFailingSetWritesTheRestAndReloads) {
  SetStandinSetting(L"VelmoraAccount5", L"Enabled", L"Y");  // case matters: written again
  // The BorderColor set is made to fail with exit code 7.
  standin::SetStandinControl(L"FailSet", L"VelmoraAccount5/BorderColor", L"7");
  const size_t logSize = LogSize();
  // One failed set makes the whole call return false.
  EXPECT_FALSE(ConfigureBox(5, L"C:\\Games\\Velmora"));
  const Lines calls = standin::ReadCallLog();
  // All six settings are written. "Y" differs from "y" under the exact comparison, and the failing
  // set is counted too.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::wstring& line) { return line.rfind(L"ClstIni.exe set ", 0) == 0; }),
            6);
  // The reload still happens despite the failure, exactly once and as the last call.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), L"Portal.exe /reload"), 1);
  EXPECT_EQ(calls.back(), L"Portal.exe /reload");
  EXPECT_EQ(StandinSetting(L"VelmoraAccount5", L"Enabled"), L"y");
  EXPECT_EQ(StandinSetting(L"VelmoraAccount5", L"AutoRecover"), L"n");
  EXPECT_EQ(StandinSetting(L"VelmoraAccount5", L"OpenFilePath"), L"C:\\Games\\Velmora");
  // The failed set stored nothing, while the sets after it still did.
  EXPECT_EQ(StandinSetting(L"VelmoraAccount5", L"BorderColor"), L"");
  // Only the failure reaches the log. Successful sets write no log lines.
  EXPECT_EQ(Messages(LogLinesSince(logSize)), (Lines{L"ClstIni set VelmoraAccount5 BorderColor \"#00FF00,off,6\" -> 7"}));
}

TEST_F(PlatformAdapter, RemoveBoxSettingsClearsAllSix) {
  EXPECT_TRUE(ConfigureBox(6, L"C:\\Games\\Velmora"));
  standin::ClearCallLog();
  // Each setting is cleared by a set with no value, in the same order ConfigureBox uses, and
  // nothing is queried first.
  RemoveBoxSettings(6);
  EXPECT_EQ(standin::ReadCallLog(), (Lines{
                                        L"ClstIni.exe set VelmoraAccount6 Enabled",
                                        L"ClstIni.exe set VelmoraAccount6 ConfigLevel",
                                        L"ClstIni.exe set VelmoraAccount6 BorderColor",
                                        L"ClstIni.exe set VelmoraAccount6 BoxNameTitle",
                                        L"ClstIni.exe set VelmoraAccount6 AutoRecover",
                                        L"ClstIni.exe set VelmoraAccount6 OpenFilePath",
                                    }));
  // After clearing, querying a setting gives "".
  EXPECT_EQ(QueryPlatformSetting(L"VelmoraAccount6", L"Enabled"), L"");
}

TEST_F(PlatformAdapter, DisablePlatformAutoStartComparesExactly) {
  struct Case {
    std::wstring before;
    bool written;
  } cases[] = {{L"", true}, {L"y", true}, {L"N", true}, {L"n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.before));
    SetStandinSetting(L"UserSettings_Default", L"ClstCtrl_EnableAutoStart", c.before);
    standin::ClearCallLog();
    DisablePlatformAutoStart();
    Lines expected = {L"ClstIni.exe query UserSettings_Default ClstCtrl_EnableAutoStart"};
    if (c.written) expected.push_back(L"ClstIni.exe set UserSettings_Default ClstCtrl_EnableAutoStart \"n\"");
    EXPECT_EQ(standin::ReadCallLog(), expected);
    // Whatever the starting value, every case ends with "n" stored.
    EXPECT_EQ(StandinSetting(L"UserSettings_Default", L"ClstCtrl_EnableAutoStart"), L"n");
  }
}

TEST_F(PlatformAdapter, BoxCommandsPassTheirExactArguments) {
  ReloadPlatformConfig();
  TerminateBoxPrograms(L"VelmoraAccount3");
  DeleteBoxContents(L"VelmoraAccount3");
  TerminateBoxPrograms(L"Some Other Box");  // not ours: passed on as it is
  // The box name goes after "/box:" unquoted, even when it contains spaces.
  EXPECT_EQ(standin::ReadCallLog(), (Lines{
                                        L"Portal.exe /reload",
                                        L"Portal.exe /box:VelmoraAccount3 /silent /terminate",
                                        L"Portal.exe /box:VelmoraAccount3 /silent delete_sandbox_silent",
                                        L"Portal.exe /box:Some Other Box /silent /terminate",
                                    }));
}

TEST_F(PlatformAdapter, RunInBoxRunsTheProgramAndLogsItsCommandLine) {
  ScratchFolder scratch;
  // The name contains a space, so the expected command line shows that the program path is quoted.
  const std::wstring program = NamedChild(scratch, L"boxed child.exe");
  const size_t logSize = LogSize();
  // RunInBox returns true although the program exits with 3, so success means the program ran, not
  // that it exited with zero.
  EXPECT_TRUE(RunInBox(L"VelmoraAccount3", L"/hide_window /wait", program, L"exit 3", true, 30000));
  const std::wstring waited = L"/box:VelmoraAccount3 /hide_window /wait \"" + program + L"\" exit 3";
  EXPECT_EQ(standin::ReadCallLog(), (Lines{L"Portal.exe " + waited}));
  EXPECT_EQ(Messages(LogLinesSince(logSize)), (Lines{L"Portal.exe " + waited + L" -> 3"}));

  // Without waiting: no exit code in the log line.
  standin::ClearCallLog();
  const size_t logSize2 = LogSize();
  // The program is started without waiting and with a timeout of 0.
  EXPECT_TRUE(RunInBox(L"VelmoraAccount3", L"", program, L"exit 0", false, 0));
  const std::wstring started = L"/box:VelmoraAccount3 \"" + program + L"\" exit 0";
  EXPECT_EQ(Messages(LogLinesSince(logSize2)), (Lines{L"Portal.exe " + started}));
}

TEST_F(PlatformAdapter, ProcessBoxNameTellsBoxedFromUnboxedAndTerminateEndsTheBox) {
  ScratchFolder scratch;
  const std::wstring boxedName = testing_support::UniqueName(L"boxed") + L".exe";
  const std::wstring plainName = testing_support::UniqueName(L"plain") + L".exe";
  // The boxed copy is started without waiting. WaitForOneProcess then returns its id, and 0 if no
  // such process appeared.
  ASSERT_TRUE(RunInBox(L"VelmoraAccount4", L"", NamedChild(scratch, boxedName), L"sleep 60000", false, 0));
  const DWORD boxed = WaitForOneProcess(boxedName);
  const DWORD plain = platform_tests::StartProgram(NamedChild(scratch, plainName), L"sleep 60000");
  ASSERT_NE(boxed, 0u);
  ASSERT_NE(plain, 0u);

  EXPECT_EQ(ProcessBoxName(boxed), L"VelmoraAccount4");
  // BoxNumber reads the number back out of the box name, so "VelmoraAccount4" gives 4.
  EXPECT_EQ(BoxNumber(ProcessBoxName(boxed)), 4);
  EXPECT_EQ(ProcessBoxName(plain), L"");
  // This test's own process and an id that matches no process both give "".
  EXPECT_EQ(ProcessBoxName(GetCurrentProcessId()), L"");
  EXPECT_EQ(ProcessBoxName(0xFFFFFFF0u), L"");  // no such process

  // Terminating by box name ends the boxed copy, and the plain copy with a different name has to
  // survive.
  TerminateBoxPrograms(L"VelmoraAccount4");
  EXPECT_TRUE(ListProcessIds(boxedName).empty());
  EXPECT_TRUE(platform_tests::IsProcessRunning(plain));  // only the box's programs end
  EndProcess(plain);
}

TEST_F(PlatformAdapter, ChildrenOfBoxedProgramsAnswerTheirBox) {
  ScratchFolder scratch;
  const std::wstring name = testing_support::UniqueName(L"parent") + L".exe";
  // The program starts a copy of itself and ends; the copy stays.
  ASSERT_TRUE(RunInBox(L"VelmoraAccount5", L"/wait", NamedChild(scratch, name), L"spawn 60000", true, 30000));
  // The /wait run returns once the parent has ended, so exactly one process with this name should
  // remain: the copy.
  const std::vector<DWORD> left = ListProcessIds(name);
  ASSERT_EQ(left.size(), 1u);
  // The copy tags itself when it starts, a moment after its parent has ended.
  std::wstring box;
  // Polls up to 200 times, 25 ms apart, which is about 5 s in all. The comma expression sleeps
  // after each failed attempt.
  for (int i = 0; i < 200 && box.empty(); ++i, Sleep(25)) box = ProcessBoxName(left.front());
  EXPECT_EQ(box, L"VelmoraAccount5");
  // The copy ends together with its box.
  TerminateBoxPrograms(L"VelmoraAccount5");
  EXPECT_TRUE(ListProcessIds(name).empty());
}

TEST_F(PlatformAdapter, StandinRefusesBoxNamesThatAreNoFolderNames) {
  ScratchFolder scratch;
  const std::wstring victim = scratch / L"victim\\keep.txt";
  ASSERT_TRUE(testing_support::WriteBytes(victim, "keep"));
  // Box VelmoraAccount2's root is pointed at the victim folder, so a name that resolved to that
  // box would delete keep.txt.
  SetStandinSetting(L"VelmoraAccount2", L"FileRootPath", scratch / L"victim");
  DWORD exitCode = 0;
  for (const std::wstring& box : {std::wstring(L"..\\VelmoraAccount2"), std::wstring(L"Velmora Account2"), std::wstring(L"")}) {
    SCOPED_TRACE(WideToUtf8(box));
    // RunProcess succeeding only means Portal.exe ran. The nonzero exit code in the next check is
    // what shows the refusal.
    EXPECT_TRUE(RunProcess(kFolder + L"\\Portal.exe", L"/box:" + box + L" /silent delete_sandbox_silent", true, 20000,
                           &exitCode, nullptr, true));
    EXPECT_NE(exitCode, 0u);
  }
  // The file survives every refused name.
  EXPECT_TRUE(FileExists(victim));
}

TEST_F(PlatformAdapter, StandinAcceptsTheUpdateUtilitysCalls) {
  DWORD exitCode = 1;
  for (const wchar_t* arguments : {L"scandll_silent", L"stop ClstSvc", L"stop ClstDrv", L"start ClstSvc"}) {
    // Each call must exit with 0 and be recorded in the call log.
    EXPECT_TRUE(RunProcess(kFolder + L"\\DrvCtl.exe", arguments, true, 20000, &exitCode, nullptr, true));
    EXPECT_EQ(exitCode, 0u);
  }
  // The lower-case "portal.exe" still starts the same file, and the call log records it as
  // "Portal.exe".
  EXPECT_TRUE(RunProcess(kFolder + L"\\portal.exe", L"open_agent:upgrade", true, 20000, &exitCode, nullptr, true));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(standin::ReadCallLog(), (Lines{L"DrvCtl.exe scandll_silent", L"DrvCtl.exe stop ClstSvc",
                                           L"DrvCtl.exe stop ClstDrv", L"DrvCtl.exe start ClstSvc",
                                           L"Portal.exe open_agent:upgrade"}));
}

TEST_F(PlatformAdapter, IsUnboxedSteamRunningLooksForSteamOutsideTheBoxes) {
  ScratchFolder scratch;
  // The child program is copied under the name steam.exe, because the layer looks for Steam
  // processes by that name.
  const std::wstring steam = NamedChild(scratch, L"steam.exe");
  EXPECT_FALSE(IsUnboxedSteamRunning());

  ASSERT_TRUE(RunInBox(L"VelmoraAccount2", L"", steam, L"sleep 60000", false, 0));
  ASSERT_NE(WaitForOneProcess(L"steam.exe"), 0u);
  EXPECT_FALSE(IsUnboxedSteamRunning());  // only a box's Steam runs

  const DWORD own = platform_tests::StartProgram(steam, L"sleep 60000");
  ASSERT_NE(own, 0u);
  // A steam.exe running outside every box is what the function reports.
  EXPECT_TRUE(IsUnboxedSteamRunning());
  EndProcess(own);
  // Once that process has ended, only the boxed copy remains, which does not count.
  EXPECT_FALSE(IsUnboxedSteamRunning());

  // Ends the boxed copy so no steam.exe is left behind for other tests.
  TerminateBoxPrograms(L"VelmoraAccount2");
  EXPECT_TRUE(ListProcessIds(L"steam.exe").empty());
}

TEST_F(PlatformAdapter, BoxRootFolderComesFromThePlatform) {
  // The user name is used to build the default root that is expected when no usable FileRootPath
  // is set.
  wchar_t user[256] = {};
  DWORD length = 256;
  GetUserNameW(user, &length);
  EXPECT_EQ(BoxRootFolder(L"VelmoraAccount2"), DefaultBoxRoot(EnvironmentVariable(L"SystemDrive"), user, L"VelmoraAccount2"));

  SetStandinSetting(L"VelmoraAccount2", L"FileRootPath", L"\\??\\C:\\Sandbox\\alice\\VelmoraAccount2");
  EXPECT_EQ(BoxRootFolder(L"VelmoraAccount2"), L"C:\\Sandbox\\alice\\VelmoraAccount2");

  const DriveDevices devices = CurrentDriveDevices();
  // The array is indexed by drive letter from A, so index 2 is C:.
  ASSERT_FALSE(devices[2].empty()) << "the C: drive has a device name";
  SetStandinSetting(L"VelmoraAccount2", L"FileRootPath", devices[2] + L"\\Boxes\\VelmoraAccount2");
  // A device path is turned back into a drive-letter path.
  EXPECT_EQ(BoxRootFolder(L"VelmoraAccount2"), L"C:\\Boxes\\VelmoraAccount2");

  // A device no drive letter holds: the default root.
  SetStandinSetting(L"VelmoraAccount2", L"FileRootPath", L"\\Device\\NoSuchVolume77\\Boxes\\VelmoraAccount2");
  EXPECT_EQ(BoxRootFolder(L"VelmoraAccount2"), DefaultBoxRoot(EnvironmentVariable(L"SystemDrive"), user, L"VelmoraAccount2"));
}

TEST_F(PlatformAdapter, IsBoxReadyLooksForTheMarkerInsideTheBox) {
  ScratchFolder scratch;
  SetStandinSetting(L"VelmoraAccount5", L"FileRootPath", L"\\??\\" + scratch.Path());
  EXPECT_FALSE(IsBoxReady(5));
  const std::wstring marker = BoxPath(5, BoxReadyMarkerPath());
  EXPECT_EQ(marker.rfind(scratch.Path() + L"\\user\\current\\", 0), 0u) << WideToUtf8(marker);
  ASSERT_TRUE(testing_support::WriteBytes(marker, "x"));
  EXPECT_TRUE(IsBoxReady(5));
  // The marker exists only in box 5's root, so box 6 is still not ready.
  EXPECT_FALSE(IsBoxReady(6));
}

TEST_F(PlatformAdapter, HangingSettingsToolIsGivenUpAfterTheTimeLimit) {
  // Every ClstIni.exe run is made to hang for 21500 ms.
  standin::SetStandinControl(L"Hang", L"ClstIni.exe", L"21500");
  const size_t logSize = LogSize();
  const ULONGLONG start = GetTickCount64();
  // The set gives up instead of waiting for the tool to end, and reports failure.
  EXPECT_FALSE(SetPlatformSetting(L"VelmoraAccount2", L"Enabled", L"y"));
  const ULONGLONG spent = GetTickCount64() - start;
  // Left to end by itself: ending a console program from outside can leave its console host
  // behind, holding the test runner's output open.
  for (DWORD id : ListProcessIds(L"ClstIni.exe")) {
    // SYNCHRONIZE is enough to wait on the process. Each leftover tool gets up to 10 s to end by
    // itself.
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (process) WaitForSingleObject(process.Get(), 10000);
  }
  // The time spent must fall between 19 s and 25 s.
  EXPECT_GE(spent, 19000u);
  EXPECT_LT(spent, 25000u);
  // The log reports 259 as the exit code of the tool it stopped waiting for.
  EXPECT_EQ(Messages(LogLinesSince(logSize)), (Lines{L"ClstIni set VelmoraAccount2 Enabled \"y\" -> 259"}));
}

}  // namespace
