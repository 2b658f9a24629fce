// "VelmoraDodududi.exe --report" on a player's computer made of the stand-ins: the zip it leaves
// on the desktop holds exactly the files support needs, no secret of Steam's, and no account
// name; on a computer without Steam or the platform the report says what it did not find.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>

#include "launcher/report_rules.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform_settings.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "standins/cloister/install.h"
#include "standins/steam/install.h"
#include "tests/launcher/stand_in_world.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_reader.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

// What must never leave the computer, planted where Steam keeps such things.
constexpr char kPlantedToken[] = "eyJhbGciOiJFZERTQSJ9.planted-refresh-token";
constexpr char kPlantedPassword[] = "planted-password-hunter2";
constexpr char kUsualAccount[] = "usual.account";
constexpr char kSecondAccount[] = "Second.Account";

std::wstring LauncherExe() {
  return JoinPath(ParentFolder(standin::StandinProgramsFolder()), L"VelmoraDodududi.exe");
}

struct ReportRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string output;  // what it printed
};

// Runs the launcher with "--report", its standard output going into a pipe as support's
// command line redirects it.
ReportRun RunReport() {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  UniqueHandle reader(readEnd), writer(writeEnd);
  SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writer.Get();
  startup.hStdError = writer.Get();
  startup.hStdInput = nullptr;
  std::wstring commandLine = L"\"" + LauncherExe() + L"\" --report";
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    return {};
  }
  UniqueHandle process(info.hProcess), thread(info.hThread);
  writer = UniqueHandle();  // the pipe ends when the launcher's copy of the write end goes
  ReportRun run;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(reader.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) run.output.append(buffer, read);
  WaitForSingleObject(process.Get(), 120000);
  GetExitCodeProcess(process.Get(), &run.exitCode);
  return run;
}

std::wstring FirstLine(const std::string& output) {
  std::wstring text = Utf8ToWide(output);
  text = text.substr(0, text.find_first_of(L"\r\n"));
  return text;
}

const ZipEntry* Find(const testing_zip::ReadZip& zip, const std::string& name) {
  for (const ZipEntry& entry : zip.entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  std::string lowerHaystack = haystack;
  std::string lowerNeedle = needle;
  std::transform(lowerHaystack.begin(), lowerHaystack.end(), lowerHaystack.begin(), ::tolower);
  std::transform(lowerNeedle.begin(), lowerNeedle.end(), lowerNeedle.begin(), ::tolower);
  return lowerHaystack.find(lowerNeedle) != std::string::npos;
}

// The report the launcher wrote, read back and then removed from the desktop.
testing_zip::ReadZip TakeReport(const ReportRun& run) {
  const std::wstring path = FirstLine(run.output);
  EXPECT_EQ(run.exitCode, 0u) << WideToUtf8(path);
  EXPECT_TRUE(StartsWithNoCase(path, KnownFolder(FOLDERID_Desktop) + L"\\Velmora Dodududi problem report "))
      << WideToUtf8(path);
  const std::string bytes = testing_support::ReadBytes(path);
  DeleteFileW(path.c_str());
  testing_zip::ReadZip zip = testing_zip::ReadStoredZip(bytes);
  EXPECT_TRUE(zip.ok) << zip.problem;
  return zip;
}

void WriteFileMaking(const std::wstring& path, const std::string& bytes) {
  ASSERT_TRUE(CreateFolders(ParentFolder(path))) << WideToUtf8(path);
  ASSERT_TRUE(WriteWholeFile(path, bytes)) << WideToUtf8(path);
}

std::string ConsoleLogMentioning(const std::string& account) {
  // More than the report keeps, so that only the end comes along.
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "[2026-12-14 01:00:00] early line " + std::to_string(i) + " of 64 bytes or so\r\n";
  text += "[2026-12-14 01:30:00] Logged in as " + account + "\r\n";
  text += "[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1] : LaunchApp changed task to Completed\r\n";
  return text;
}

class ProblemReportTest : public testing::Test {
 protected:
  launcher_testing::ScopedSettingsFile keepSettings;
};

TEST_F(ProblemReportTest, DemoComputerWithTwoCharactersGivesTheListedFilesWithoutSecrets) {
  ASSERT_TRUE(standin::InstallStandinPlatform());
  ASSERT_TRUE(standin::StartStandinService());
  testing_support::ScratchFolder folder;
  const standin::SteamInstall steam = standin::InstallStandinSteam(folder.Path(), Utf8ToWide(kUsualAccount));
  ASSERT_TRUE(FileExists(steam.steamExe));
  ASSERT_TRUE(ConfigureBox(2, L""));
  Settings settings;
  settings.names[1] = L"Ann";
  settings.names[2] = L"Bo";
  SaveSettings(settings);
  WriteLog(L"a line of the launcher's own log before the report");

  // Steam's secrets: a sign-in token beside the computer's remembered account, a password line.
  const std::wstring config = steam.steamFolder + L"\\config\\";
  std::string loginUsers = testing_support::ReadBytes(config + L"loginusers.vdf");
  ASSERT_NE(loginUsers.find(kUsualAccount), std::string::npos);
  loginUsers.insert(loginUsers.rfind('}'), std::string("\t\"RefreshToken\"\t\t\"") + kPlantedToken + "\"\r\n");
  WriteFileMaking(config + L"loginusers.vdf", loginUsers);
  WriteFileMaking(config + L"config.vdf", std::string("\"InstallConfigStore\"\r\n{\r\n\t\"Password\"\t\t\"") +
                                              kPlantedPassword + "\"\r\n}\r\n");
  // The box's Steam remembers an account of its own and writes logs of its own inside the box.
  WriteFileMaking(BoxPath(2, config + L"loginusers.vdf"),
                  std::string("\"users\"\r\n{\r\n\t\"76561190000000001\"\r\n\t{\r\n\t\t\"AccountName\"\t\t\"") +
                      kSecondAccount + "\"\r\n\t}\r\n}\r\n");
  const std::wstring logs = steam.steamFolder + L"\\logs\\";
  WriteFileMaking(logs + L"console_log.txt", ConsoleLogMentioning(kUsualAccount));
  WriteFileMaking(logs + L"service_log.txt", "[2026-12-14 01:30:00] service started\r\n");
  WriteFileMaking(BoxPath(2, logs + L"console_log.txt"),
                  ConsoleLogMentioning("second.account") + "also " + kUsualAccount + "\r\n");
  WriteFileMaking(BoxPath(2, logs + L"service_log.txt"), "[2026-12-14 01:30:02] service call\r\n");

  const testing_zip::ReadZip zip = TakeReport(RunReport());

  std::set<std::string> names;
  for (const ZipEntry& entry : zip.entries) names.insert(entry.name);
  EXPECT_EQ(names, (std::set<std::string>{kReportContentsEntry, kReportLauncherLogEntry, kReportSettingsEntry,
                                          kReportVersionsEntry, kReportSystemEntry, kReportBoxesEntry,
                                          "steam-logs/computer/console_log.txt", "steam-logs/computer/service_log.txt",
                                          "steam-logs/VelmoraAccount2/console_log.txt",
                                          "steam-logs/VelmoraAccount2/service_log.txt"}));
  for (const ZipEntry& entry : zip.entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_FALSE(Contains(entry.bytes, kPlantedToken));
    EXPECT_FALSE(Contains(entry.bytes, kPlantedPassword));
    EXPECT_FALSE(Contains(entry.bytes, "RefreshToken"));
    EXPECT_FALSE(Contains(entry.bytes, kUsualAccount));
    EXPECT_FALSE(Contains(entry.bytes, kSecondAccount));
  }
  // The computer's account is met first, the box's second; each keeps its alias everywhere.
  const ZipEntry* computerLog = Find(zip, "steam-logs/computer/console_log.txt");
  const ZipEntry* boxLog = Find(zip, "steam-logs/VelmoraAccount2/console_log.txt");
  ASSERT_TRUE(computerLog && boxLog);
  EXPECT_TRUE(Contains(computerLog->bytes, "Logged in as account-1\r\n"));
  EXPECT_TRUE(Contains(boxLog->bytes, "Logged in as account-2\r\n"));
  EXPECT_TRUE(Contains(boxLog->bytes, "also account-1\r\n"));
  EXPECT_LE(computerLog->bytes.size(), kReportSteamLogBytes) << "only the end of a long log";
  EXPECT_FALSE(Contains(computerLog->bytes, "early line 0 ")) << "only the end of a long log";

  const ZipEntry* settingsEntry = Find(zip, kReportSettingsEntry);
  ASSERT_TRUE(settingsEntry);
  EXPECT_TRUE(Contains(settingsEntry->bytes, "Name2=Bo"));
  EXPECT_TRUE(Contains(Find(zip, kReportLauncherLogEntry)->bytes, "a line of the launcher's own log"));
  EXPECT_TRUE(Contains(Find(zip, kReportBoxesEntry)->bytes, "VelmoraAccount2: Enabled=y\r\n"));
  EXPECT_TRUE(Contains(Find(zip, kReportBoxesEntry)->bytes, "VelmoraAccount9: Enabled=(not set)\r\n"));
  EXPECT_TRUE(Contains(Find(zip, kReportVersionsEntry)->bytes, "Velmora Dodududi: 1.1.0.0"));
  EXPECT_TRUE(Contains(Find(zip, kReportSystemEntry)->bytes, "DPI"));
  EXPECT_TRUE(Contains(Find(zip, kReportContentsEntry)->bytes, "(2 known)"));

  RemoveBoxSettings(2);
  standin::ForgetStandinSteam();
  standin::UninstallStandinPlatform();
}

TEST_F(ProblemReportTest, ComputerWithoutSteamOrPlatformSaysSo) {
  standin::ForgetStandinSteam();
  standin::UninstallStandinPlatform();
  DeleteFileW(SettingsFilePath().c_str());

  const testing_zip::ReadZip zip = TakeReport(RunReport());

  std::set<std::string> names;
  for (const ZipEntry& entry : zip.entries) names.insert(entry.name);
  EXPECT_EQ(names.count(kReportSettingsEntry), 0u) << "no settings file, none in the report";
  for (const ZipEntry& entry : zip.entries) EXPECT_EQ(entry.name.rfind("steam-logs/", 0), std::string::npos);
  ASSERT_TRUE(Find(zip, kReportVersionsEntry) && Find(zip, kReportContentsEntry) && Find(zip, kReportBoxesEntry));
  EXPECT_TRUE(Contains(Find(zip, kReportVersionsEntry)->bytes, "Cloister platform: not found"));
  EXPECT_TRUE(Contains(Find(zip, kReportVersionsEntry)->bytes, "Steam: not found"));
  const std::string contents = Find(zip, kReportContentsEntry)->bytes;
  EXPECT_TRUE(Contains(contents, "Not found:\r\n"));
  EXPECT_TRUE(Contains(contents, "  the Cloister platform (not installed"));
  EXPECT_TRUE(Contains(contents, "  Steam (no Steam folder in the registry)"));
  EXPECT_TRUE(Contains(contents, "  the settings file "));
  EXPECT_TRUE(Contains(Find(zip, kReportBoxesEntry)->bytes, "no box was looked up"));
  // Making the report did not make a settings file for a player who has none.
  EXPECT_FALSE(FileExists(SettingsFolder() + L"\\settings.ini"));
}

}  // namespace
