// "VelmoraDodududi.exe --report" on a player's computer made of the stand-ins: the zip it leaves
// on the desktop holds exactly the files support needs, no secret of Steam's, and no account
// name; on a computer without Steam or the platform the report says what it did not find.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>

#include "launcher/launch_options.h"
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
#include "tests/support/unix_link.h"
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

// The settings file is UTF-16; the report carries it as UTF-8.
std::string DecodeAsText(const std::string& bytes) { return WideToUtf8(DecodeTextBytes(bytes)); }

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
  for (int i = 0; i < 6000; ++i) {
    text += "[2026-12-14 01:00:00] GameAction [AppID 604118, ActionID " + std::to_string(i) + "] : early\r\n";
  }
  text += "[2026-12-14 01:30:00] Logged in as " + account + "\r\n";
  text += "[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1] : LaunchApp changed task to Completed for " +
          account + "\r\n";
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
  WriteFileMaking(logs + L"service_log.txt", "Mon Dec 14 01:30:00 2026 UTC - service started\r\n");
  WriteFileMaking(BoxPath(2, logs + L"console_log.txt"),
                  ConsoleLogMentioning("second.account") + "also " + kUsualAccount + "\r\n");
  WriteFileMaking(BoxPath(2, logs + L"service_log.txt"), "Mon Dec 14 01:30:02 2026 UTC - service call\r\n");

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
  // Each Steam's line about the game comes along as the stall check reads it, without the
  // account named after it.
  const ZipEntry* computerLog = Find(zip, "steam-logs/computer/console_log.txt");
  const ZipEntry* boxLog = Find(zip, "steam-logs/VelmoraAccount2/console_log.txt");
  ASSERT_TRUE(computerLog && boxLog);
  const std::string gameLine = "\r\n[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1]\r\n";
  EXPECT_TRUE(Contains(computerLog->bytes, gameLine)) << computerLog->bytes.substr(computerLog->bytes.size() - 200);
  EXPECT_TRUE(Contains(boxLog->bytes, gameLine));
  EXPECT_FALSE(Contains(boxLog->bytes, "Logged in as")) << "a line the stall check does not read stays out";
  EXPECT_TRUE(Contains(boxLog->bytes, "\r\n2 other lines left out\r\n"));
  EXPECT_LE(computerLog->bytes.size(), kReportSteamLogBytes) << "only the end of a long log";
  EXPECT_FALSE(Contains(computerLog->bytes, "ActionID 0]")) << "only the end of a long log";
  EXPECT_TRUE(Contains(Find(zip, "steam-logs/computer/service_log.txt")->bytes, "Mon Dec 14 01:30:00 2026 UTC\r\n"));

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

// The Windows user's name as this computer knows it.
std::string UserName() {
  wchar_t name[256] = {};
  DWORD length = 256;
  return GetUserNameW(name, &length) ? WideToUtf8(name) : std::string();
}

// `text` without the marks the report puts in place of what it hides, so that a user called
// "user" is not found in "<user>".
std::string WithoutMarks(std::string text) {
  for (const std::string mark : {"<user>", "<steam-id>", "<hidden>"}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
  }
  return text;
}

// A Unix symbolic link, which Wine shows as a junction (to a folder) or as the file itself (to a
// file); on a busy machine the Linux ln may take a while.
bool LinkAt(const std::wstring& target, const std::wstring& link) {
  if (testing_support::MakeUnixLink(target, link)) return true;
  for (int i = 0; i < 600 && GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// What an attacker or a careless player leaves where the report reads: Steam log lines of the
// very shapes the report keeps, full of tokens, IDs, names and the user's folder; and links in
// boxes' logs folders to Steam's account file.
TEST_F(ProblemReportTest, PlantedSecretsNamesAndLinksStayOutOfTheReport) {
  ASSERT_TRUE(standin::InstallStandinPlatform());
  ASSERT_TRUE(standin::StartStandinService());
  testing_support::ScratchFolder folder;
  const standin::SteamInstall steam = standin::InstallStandinSteam(folder.Path(), Utf8ToWide(kUsualAccount));
  ASSERT_TRUE(FileExists(steam.steamExe));
  Settings settings;
  settings.characterCount = 4;
  settings.names[1] = L"Ann";
  settings.names[2] = L"Planted Persona";  // a character named like a persona keeps its name
  settings.names[3] = L"Cy usual.account";  // a name that holds an account name does not
  settings.names[4] = L"76561198000000001";  // nor one that is a Steam ID
  SaveSettings(settings);
  // Whatever else a player or another program wrote into the settings file.
  ASSERT_TRUE(WritePrivateProfileStringW(L"Planted", L"proxyPassword", L"hunter2-settings",
                                         SettingsFilePath().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Planted", L"token", L"eyJhbGciOiJFZERTQSJ9.settings-token",
                                         SettingsFilePath().c_str()));

  const std::string user = UserName();
  ASSERT_FALSE(user.empty());
  std::string upperUser = user;
  std::transform(upperUser.begin(), upperUser.end(), upperUser.begin(), ::toupper);
  const std::string profile = WideToUtf8(KnownFolder(FOLDERID_Profile));
  std::string upperProfile = profile;
  std::transform(upperProfile.begin(), upperProfile.end(), upperProfile.begin(), ::toupper);

  // Steam remembers a persona and, in box 2, a former account with its own persona.
  const std::wstring config = steam.steamFolder + L"\\config\\";
  std::string loginUsers = testing_support::ReadBytes(config + L"loginusers.vdf");
  loginUsers.insert(loginUsers.rfind('}'), "\t\"PersonaName\"\t\t\"Planted Persona\"\r\n");
  WriteFileMaking(config + L"loginusers.vdf", loginUsers);
  WriteFileMaking(BoxPath(2, config + L"loginusers.vdf"),
                  "\"users\"\r\n{\r\n\t\"76561197960287930\"\r\n\t{\r\n\t\t\"AccountName\"\t\t\"former.account\"\r\n"
                  "\t\t\"PersonaName\"\t\t\"Old Wiz\xC3\xA4rd\"\r\n\t}\r\n}\r\n");
  // Steam's account file, with lines shaped like those the report keeps: only a link brings them.
  const std::string configVdf =
      "\"InstallConfigStore\"\r\n{\r\n\t\"ConnectCache\"\t\t\"planted-config-secret\"\r\n}\r\n"
      "[2026-12-14 01:30:05] GameAction [AppID 604118, ActionID 9] : planted-config-secret\r\n"
      "Mon Dec 14 01:30:05 2026 UTC - planted-config-secret\r\n";
  WriteFileMaking(config + L"config.vdf", configVdf);

  const std::string prefix = "[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1] : ";
  const std::string planted[] = {
      "access_token=eyJhbGciOiJFZERTQSJ9.eyJzdWIiOiI3NjU2MTE5Nzk2MDI4NzkzMCJ9.c2lnbmF0dXJl",
      "\"RefreshToken\"\t\t\"eyAidHlwIjogIkpXVCIsICJhbGciOiAiRWREU0EiIH0.planted-refresh\"",
      "AuthTicket: 140000004A3F6C1D0011223344556677",
      "password=hunter2-planted",
      "ClientSecret: \"s3cr3t-planted\"",
      "session 76561197960287930 and [U:1:987654321] and STEAM_0:1:123454321",
      "signed in as usual.account (Planted Persona), before as FORMER.ACCOUNT (old wiz\xC3\xA4rd)",
      "folder " + upperProfile + "\\Steam and user " + upperUser + " and " + user,
      "userdata\\22202\\config persona Jos\xC3\xA9 \"Ace\" mail ann@example.com",
  };
  const std::string secrets[] = {"eyJhbGciOiJFZERTQSJ9", "eyAidHlwIjogIkpXVCIs", "4A3F6C1D0011223344556677",
                                 "hunter2-planted", "s3cr3t-planted", "76561197960287930", "987654321", "123454321",
                                 kUsualAccount, "Planted Persona", "former.account", "old wiz",
                                 "planted-config-secret", "22202", "Jos\xC3\xA9", "ann@example.com",
                                 "76561198000000001", "hunter2-settings", "settings-token", user};
  std::string consoleLog = "[2026-12-14 01:29:00] GameAction [AppID 604118, ActionID 1] : LaunchApp changed task to "
                           "Completed\r\n";
  for (const std::string& line : planted) {
    consoleLog += prefix + line + "\r\n" + "[2026-12-14 01:30:02] " + line + "\r\n";
  }
  std::string serviceLog = "Mon Dec 14 01:30:00 2026 UTC - service started\r\n";
  for (const std::string& line : planted) serviceLog += "Mon Dec 14 01:30:03 2026 UTC - " + line + "\r\n";
  const std::wstring logs = steam.steamFolder + L"\\logs\\";
  WriteFileMaking(logs + L"console_log.txt", consoleLog);
  WriteFileMaking(logs + L"service_log.txt", serviceLog);
  // The launcher's own log names the user's folder in any case, and a window title with a name.
  WriteLog(L"removed the shortcut " + Utf8ToWide(upperProfile) + L"\\Desktop\\Ann.lnk");
  WriteLog(L"answering \"Steam - Old Wiz\u00E4rd 76561197960287930\" in VelmoraAccount2 with Cancel");
  WriteLog(L"an ordinary line of the launcher's own log");
  // Box 2's former account's number (its ID less 76561197960265728) in its other spellings.
  WriteLog(L"read userdata\\22202\\config of [u:1:22202:0] and U:1:22202");
  // A stray byte that is no UTF-8 in the launcher's log.
  WriteFileMaking(LogFilePath(), testing_support::ReadBytes(LogFilePath()) + "a stray \xFF byte\r\n");

  // Box 2: its console log is a link to the account file, its service log a plain one.
  WriteFileMaking(BoxPath(2, logs + L"service_log.txt"), serviceLog);
  ASSERT_TRUE(LinkAt(config + L"config.vdf", BoxPath(2, logs + L"console_log.txt")));
  // Box 3: its service log is a second name of its own account file.
  WriteFileMaking(BoxPath(3, logs + L"console_log.txt"), consoleLog);
  WriteFileMaking(BoxPath(3, config + L"config.vdf"), configVdf);
  ASSERT_TRUE(CreateHardLinkW(BoxPath(3, logs + L"service_log.txt").c_str(), BoxPath(3, config + L"config.vdf").c_str(),
                              nullptr));
  // Box 4: its logs folder is a junction to a folder that holds the account file under the logs' names.
  WriteFileMaking(folder / L"elsewhere\\console_log.txt", configVdf);
  WriteFileMaking(folder / L"elsewhere\\service_log.txt", configVdf);
  ASSERT_TRUE(CreateFolders(BoxPath(4, steam.steamFolder)));
  ASSERT_TRUE(LinkAt(folder / L"elsewhere", BoxPath(4, steam.steamFolder + L"\\logs")));

  const testing_zip::ReadZip zip = TakeReport(RunReport());

  for (const ZipEntry& entry : zip.entries) {
    SCOPED_TRACE(entry.name);
    const std::string shown = WithoutMarks(entry.bytes);
    for (const std::string& secret : secrets) {
      // The player named character 2 like a persona: the settings keep it as typed.
      if (entry.name == kReportSettingsEntry && secret == "Planted Persona") continue;
      EXPECT_FALSE(Contains(shown, secret)) << secret;
    }
    EXPECT_FALSE(Contains(entry.bytes, "InstallConfigStore"));
  }
  const ZipEntry* console = Find(zip, "steam-logs/computer/console_log.txt");
  const ZipEntry* service = Find(zip, "steam-logs/computer/service_log.txt");
  const ZipEntry* launcherLog = Find(zip, kReportLauncherLogEntry);
  const ZipEntry* settingsEntry = Find(zip, kReportSettingsEntry);
  const ZipEntry* contents = Find(zip, kReportContentsEntry);
  ASSERT_TRUE(console && service && launcherLog && settingsEntry && contents);
  // The ordinary lines come along; of the planted ones only what the stall check reads.
  EXPECT_TRUE(Contains(console->bytes, "[2026-12-14 01:29:00] GameAction [AppID 604118, ActionID 1]\r\n"));
  EXPECT_EQ(CountOf(console->bytes, "[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1]\r\n"), 9u)
      << console->bytes;
  EXPECT_TRUE(Contains(console->bytes, "\r\n9 other lines left out\r\n"));
  EXPECT_EQ(CountOf(service->bytes, "Mon Dec 14 01:30:03 2026 UTC\r\n"), 9u) << service->bytes;
  EXPECT_TRUE(Contains(launcherLog->bytes, "an ordinary line of the launcher's own log\r\n"));
  EXPECT_TRUE(Contains(launcherLog->bytes, "removed the shortcut <user>\\Desktop\\Ann.lnk\r\n"));
  EXPECT_TRUE(Contains(launcherLog->bytes, "answering \"Steam - persona-2 <steam-id>\" in VelmoraAccount2"));
  EXPECT_TRUE(Contains(launcherLog->bytes, "read userdata\\<steam-id>\\config of <steam-id> and <steam-id>\r\n"));
  EXPECT_TRUE(Contains(launcherLog->bytes, "a stray \xEF\xBF\xBD byte\r\n")) << "a stray byte is replaced alone";
  EXPECT_TRUE(Contains(DecodeAsText(settingsEntry->bytes), "Name2=Planted Persona"))
      << "a character's name stays as typed";
  EXPECT_TRUE(Contains(DecodeAsText(settingsEntry->bytes), "Name3=Cy account-1"));
  // Every link is named as left out; none of what they lead to came along.
  EXPECT_EQ(Find(zip, "steam-logs/VelmoraAccount2/console_log.txt"), nullptr);
  EXPECT_NE(Find(zip, "steam-logs/VelmoraAccount2/service_log.txt"), nullptr);
  EXPECT_NE(Find(zip, "steam-logs/VelmoraAccount3/console_log.txt"), nullptr);
  EXPECT_EQ(Find(zip, "steam-logs/VelmoraAccount3/service_log.txt"), nullptr);
  EXPECT_EQ(Find(zip, "steam-logs/VelmoraAccount4/console_log.txt"), nullptr);
  EXPECT_EQ(Find(zip, "steam-logs/VelmoraAccount4/service_log.txt"), nullptr);
  EXPECT_EQ(CountOf(contents->bytes, "): left out: a link\r\n"), 4u) << contents->bytes;
  EXPECT_TRUE(Contains(contents->bytes, "  console_log.txt of the Steam in VelmoraAccount2 ("));
  EXPECT_TRUE(Contains(contents->bytes, "Your Windows user name and your user folder are written <user>."));

  EXPECT_TRUE(testing_support::RemoveUnixLink(BoxPath(2, logs + L"console_log.txt")));
  EXPECT_TRUE(testing_support::RemoveUnixLink(BoxPath(4, steam.steamFolder + L"\\logs")));
  DeleteFileW(BoxPath(3, logs + L"service_log.txt").c_str());
  standin::ForgetStandinSteam();
  standin::UninstallStandinPlatform();
}

// Regression: a "--play" value with a line break wrote a line of its own into the log, and so
// into the report support reads.
TEST_F(ProblemReportTest, ForgedPlayValueLeavesNoForgedLine) {
  const std::wstring forged = L"2\r\n2026-12-14 01:00:00 [4242] problem report written to C:\\forged.zip";
  const PlayRequest play = ParsePlayRequest(L"VelmoraDodududi.exe --play \"" + forged + L"\"");
  ASSERT_EQ(play.kind, PlayRequest::Kind::Refused);
  WriteLog(RefusedPlayLogLine(play.problem));
  WriteLog(RefusedPlayLogLine(ParsePlayRequest(L"VelmoraDodududi.exe --play " + std::wstring(300, L'9')).problem));

  const testing_zip::ReadZip zip = TakeReport(RunReport());

  const ZipEntry* launcherLog = Find(zip, kReportLauncherLogEntry);
  ASSERT_TRUE(launcherLog);
  EXPECT_FALSE(Contains(launcherLog->bytes, "\n2026-12-14 01:00:00 [4242]")) << "no line starts with the forged text";
  EXPECT_TRUE(Contains(launcherLog->bytes, "--play refused: \"--play 2\\r\\n2026-12-14 01:00:00 [4242] problem"))
      << "the value is in its own line, escaped";
  EXPECT_TRUE(Contains(launcherLog->bytes, "--play refused: \"--play " + std::string(64, '9') + "...\" names"))
      << "a long value is cut to 64 characters";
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
