/*
 * Builds a zip problem report on the desktop from program versions, system and monitor facts, box
 * switches, the end of the launcher's log, its settings and the stall-related lines of each
 * Steam's logs. GatherReport reads the known names first so every copied text can have user and
 * Steam names hidden, and an Inventory records what was found, missing or left out as a link.
 * MakeProblemReport zips the entries under a free file name. The command-line run and the window's
 * button both call it, the button inside a pumped wait so the page keeps answering.
 */
#include "launcher/problem_report.h"

#include <shellapi.h>
#include <shlobj.h>
#include <lmcons.h>

#include <cstdio>
#include <vector>

#include "launcher/console_output.h"
#include "launcher/pumped_wait.h"
#include "launcher/report_files.h"
#include "launcher/report_rules.h"
#include "shared/box_names.h"
#include "shared/box_paths.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/platform_settings.h"
#include "shared/profile_files.h"
#include "shared/registry.h"
#include "shared/settings.h"
#include "shared/steam.h"
#include "shared/text.h"
#include "shared/vdf.h"
#include "shared/zip_writer.h"
#include "ui/dpi.h"
#include "ui/message_page.h"

using namespace shared;

namespace launcher {

namespace {

// The uninstaller removes boxes 2 to 9 for the same reason: an older count may have left them.
constexpr int kLastBoxLooked = 9;
// The files of the platform whose versions tell support which release is installed.
constexpr const wchar_t* kPlatformFiles[] = {L"Portal.exe", L"ClstIni.exe", L"ClstSvc.exe", L"ClstDll.dll"};
// The two logs the stall check reads, below Steam's folder.
constexpr const char* kSteamLogs[] = {"console_log.txt", "service_log.txt"};

// What the report found, did not find and left out, written as its contents.txt.
struct Inventory {
  // Files skipped as links go to leftOut; anything else that was not found or not read goes to
  // missing.
  std::vector<std::wstring> found;
  std::vector<std::wstring> missing;
  std::vector<std::wstring> leftOut;
};

// Enough of loginusers.vdf for the names in it, however many accounts it remembers.
constexpr uint64_t kAccountFileBytes = 1024 * 1024;

// Where the link checks for a file in one of the user's data folders start (see ReadReportFile).
std::wstring ProfileRoot(const std::wstring& path) { return LinkCheckRoot(ParentFolder(path)); }

// Notes in the inventory a file that was not read, `what` it is and where; true when it was read.
bool NoteRead(const ReportFile& file, const std::wstring& what, const std::wstring& where, Inventory& inventory) {
  // Only a Read file counts; a Link is listed as left out with its path in brackets, and every
  // other state falls to missing.
  if (file.state == ReportFile::State::Read) return true;
  if (file.state == ReportFile::State::Link) {
    inventory.leftOut.push_back(what + L" (" + where + L"): left out: a link");
  } else {
    inventory.missing.push_back(what + L" " + where);
  }
  return false;
}

// Ends every line, the last one too, with CRLF and converts to UTF-8; an empty list gives an empty
// string.
std::string Lines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  return WideToUtf8(text);
}

// "1.1.0.0" from the file's version resource; empty when it has none.
std::wstring FileVersionText(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // A size of 0 means no version resource or an unreadable file; both give an empty string.
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) return {};
  // The fixed version packs four 16-bit parts: dwFileVersionMS 0x00020005 and dwFileVersionLS
  // 0x00030000 read as 2.5.3.0.
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
         L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

std::wstring VersionLine(const std::wstring& label, const std::wstring& path) {
  if (!FileExists(path)) return label + L": not found (" + path + L")";
  const std::wstring version = FileVersionText(path);
  return label + L": " + (version.empty() ? L"no version information" : version) + L" (" + path + L")";
}

// Steam's folder as the Steam of character n sees it: the computer's, or the box's own copy.
std::wstring SteamPathFor(int character, const std::wstring& hostPath) {
  // Character 0 or 1 uses the computer's folder; callers skip a box whose path comes back empty.
  return character <= 1 ? hostPath : BoxPath(character, hostPath);
}

// The Windows user's names and the profile folder's paths, long and short, as programs write
// them into paths and logs.
std::vector<std::wstring> UserTexts() {
  std::vector<std::wstring> texts;
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  if (!profile.empty()) {
    texts.push_back(profile);
    texts.push_back(FileNameOf(profile));
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(profile.c_str(), shortPath, MAX_PATH);
    // GetShortPathNameW returns the needed size when the buffer is too small, so only a length
    // below MAX_PATH means the short path was written.
    if (length > 0 && length < MAX_PATH) {
      texts.push_back(shortPath);
      texts.push_back(FileNameOf(shortPath));
    }
  }
  wchar_t user[UNLEN + 1] = {};
  DWORD userLength = UNLEN + 1;
  // A failed GetUserNameW adds nothing; the USERNAME variable below is added either way.
  if (GetUserNameW(user, &userLength)) texts.push_back(user);
  texts.push_back(EnvironmentVariable(L"USERNAME"));
  return DistinctAccountNames(texts);
}

// The names to hide: the user's, and the Steam accounts and personas that Steam on this
// computer and in each box remembers.
HiddenNames KnownNames(const std::wstring& steamFolder) {
  HiddenNames names;
  names.userTexts = UserTexts();
  // The computer's Steam names the account it signs in to by itself, character 1's.
  names.accounts = {ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"AutoLoginUser")};
  if (!steamFolder.empty()) {
    // loginusers.vdf is read for the names alone; nothing of it goes into the report.
    for (int n = 1; n <= kLastBoxLooked; ++n) {
      const std::wstring root = SteamPathFor(n, steamFolder);
      // Box 1 is Steam's own folder; a box whose path comes back empty is skipped.
      if (root.empty()) continue;
      // Read with ReadReportFile, which reports a link as its own state, under a 1 MB cap; any
      // state but Read adds no names.
      const ReportFile file = ReadReportFile(root, root + L"\\config\\loginusers.vdf", kAccountFileBytes);
      if (file.state != ReportFile::State::Read) continue;
      const std::wstring text = DecodeReportText(file.bytes);
      for (const std::wstring& name : FindVdfValues(text, L"AccountName")) names.accounts.push_back(name);
      for (const std::wstring& name : FindVdfValues(text, L"PersonaName")) names.personas.push_back(name);
      for (const std::wstring& id : SteamAccountIds(text)) names.accountIds.push_back(id);
    }
  }
  // Names from all nine folders are gathered before DistinctAccountNames runs on each list.
  names.accounts = DistinctAccountNames(names.accounts);
  names.personas = DistinctAccountNames(names.personas);
  return names;
}

// Writes the version lines and, along the way, notes in the inventory whether the platform, Steam
// and the game folder were found.
std::string VersionsText(const std::wstring& platformFolder, const std::wstring& steamFolder, Inventory& inventory) {
  std::vector<std::wstring> lines = {VersionLine(L"Velmora Dodududi", OwnExePath())};
  if (platformFolder.empty()) {
    lines.push_back(L"Cloister platform: not found");
    inventory.missing.push_back(L"the Cloister platform (not installed, or its service is not registered)");
  } else {
    lines.push_back(L"Cloister platform folder: " + platformFolder);
    lines.push_back(std::wstring(L"Cloister platform service: ") +
                    (IsPlatformServiceRunning() ? L"running" : L"not running"));
    for (const wchar_t* file : kPlatformFiles) lines.push_back(VersionLine(file, platformFolder + L"\\" + file));
    inventory.found.push_back(L"the Cloister platform in " + platformFolder);
  }
  if (steamFolder.empty()) {
    lines.push_back(L"Steam: not found");
    inventory.missing.push_back(L"Steam (no Steam folder in the registry)");
  } else {
    lines.push_back(VersionLine(L"Steam", steamFolder + L"\\steam.exe"));
    inventory.found.push_back(L"Steam in " + steamFolder);
  }
  // The game folder is only named: finding it adds nothing to the found list, and only its absence
  // is noted.
  const std::wstring game = FindGameFolder();
  lines.push_back(L"Velmora Chronicles: " + (game.empty() ? std::wstring(L"not found") : game));
  if (game.empty()) inventory.missing.push_back(L"Velmora Chronicles (not found in Steam's libraries)");
  return Lines(lines);
}

// Called once per monitor by EnumDisplayMonitors with the line vector in data; returning TRUE even
// when GetMonitorInfoW fails keeps the other monitors listed.
BOOL CALLBACK AddMonitorLine(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto& lines = *reinterpret_cast<std::vector<std::wstring>*>(data);
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  wchar_t line[256] = {};
  // A 1920 x 1080 primary screen at the origin reads "monitor <device>: 1920 x 1080 at (0, 0), 96
  // DPI, primary".
  std::swprintf(line, 256, L"monitor %ls: %ld x %ld at (%ld, %ld), %d DPI%ls", info.szDevice, r.right - r.left,
                r.bottom - r.top, r.left, r.top, ui::MonitorDpi(monitor),
                (info.dwFlags & MONITORINFOF_PRIMARY) ? L", primary" : L"");
  lines.push_back(line);
  return TRUE;
}

std::string SystemText() {
  std::vector<std::wstring> lines;
  // GetVersionEx answers with the version the program's manifest admits; ntdll tells the truth.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion =
      ntdll ? reinterpret_cast<RtlGetVersionFunction>(GetProcAddress(ntdll, "RtlGetVersion")) : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  // RtlGetVersion returns 0 on success; when ntdll or the export cannot be found the line says
  // unknown.
  if (getVersion && getVersion(&version) == 0) {
    lines.push_back(L"Windows " + std::to_wstring(version.dwMajorVersion) + L"." +
                    std::to_wstring(version.dwMinorVersion) + L" build " + std::to_wstring(version.dwBuildNumber) +
                    (version.szCSDVersion[0] ? L" " + std::wstring(version.szCSDVersion) : L""));
  } else {
    lines.push_back(L"Windows version: unknown");
  }
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  lines.push_back(L"processors: " + std::to_wstring(system.dwNumberOfProcessors));
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory)) {
    // Shifting by 20 turns bytes into whole megabytes: 17179869184 >> 20 is 16384.
    lines.push_back(L"memory: " + std::to_wstring(memory.ullTotalPhys >> 20) + L" MB, " +
                    std::to_wstring(memory.ullAvailPhys >> 20) + L" MB free");
  }
  EnumDisplayMonitors(nullptr, nullptr, AddMonitorLine, reinterpret_cast<LPARAM>(&lines));
  return Lines(lines);
}

// Each box's Enabled setting; `enabled` gets the boxes that have one.
std::string BoxesText(bool platformFound, std::vector<bool>& enabled) {
  // Returning early leaves every entry of enabled false, so only the character count then picks
  // the boxes whose Steam logs are read.
  if (!platformFound) return Lines({L"the Cloister platform was not found: no box was looked up"});
  std::vector<std::wstring> lines;
  for (int n = 2; n <= kLastBoxLooked; ++n) {
    const std::wstring value = QueryPlatformSetting(BoxName(n), L"Enabled");
    // Any non-empty value marks the box, whatever the value says; the line below shows the value
    // as read.
    enabled[n] = !value.empty();
    lines.push_back(BoxName(n) + L": Enabled=" + (value.empty() ? L"(not set)" : value));
  }
  return Lines(lines);
}

void AddSteamLogs(int character, const std::wstring& steamFolder, const HiddenNames& names,
                  std::vector<ZipEntry>& entries, Inventory& inventory) {
  const std::wstring whose = character <= 1 ? L"the computer's Steam" : L"the Steam in " + BoxName(character);
  const std::wstring root = SteamPathFor(character, steamFolder);
  for (const char* log : kSteamLogs) {
    const std::wstring name = Utf8ToWide(log);
    const std::wstring path = root + L"\\logs\\" + name;
    const ReportFile file = root.empty() ? ReportFile{} : ReadReportFile(root, path, kReportSteamLogBytes);
    // A missing log is listed by name and owner alone; a link or any other unread state goes
    // through NoteRead with its full path.
    if (file.state == ReportFile::State::Missing) {
      inventory.missing.push_back(name + L" of " + whose);
      continue;
    }
    if (!NoteRead(file, name + L" of " + whose, path, inventory)) continue;
    // The file name alone picks which rules KeepStallCheckLines applies.
    const SteamLogKind kind = name == L"console_log.txt" ? SteamLogKind::Console : SteamLogKind::Service;
    // Only the stall check's lines are kept, with names hidden; the kept count and the summary of
    // what was left out go into the inventory line.
    const KeptSteamLines kept = KeepStallCheckLines(DecodeReportText(file.bytes), kind, names);
    const std::string entry = SteamLogEntryName(character, log);
    entries.push_back({entry, WideToUtf8(kept.text)});
    inventory.found.push_back(Utf8ToWide(entry) + L": from the end of " + path + L", " + std::to_wstring(kept.kept) +
                              L" lines the stall check reads; " + LeftOutLinesText(kept.leftOut));
  }
}

// Lays out the fixed list of entries, then the inventory's three lists, each showing "(nothing)"
// when empty, then how names were hidden, with the counts of known accounts and personas.
std::string ContentsText(const Inventory& inventory, const HiddenNames& names) {
  std::vector<std::wstring> lines = {
      L"Velmora Dodududi problem report",
      L"",
      L"What this report holds:",
      L"  contents.txt: this list",
      L"  versions.txt: the versions of Velmora Dodududi, Cloister and Steam, and where they are installed",
      L"  windows-and-displays.txt: your Windows version, processors, memory and screens",
      L"  boxes.txt: which characters' boxes are switched on",
      L"  launcher-log.txt: the end of the launcher's own log (what it did and when)",
      L"  settings.ini: the launcher's settings (how many characters, the names you gave them, the switches)",
      L"  steam-logs: from each Steam's logs only the lines that tell whether it got stuck starting the game;",
      L"    every other line is left out and only counted",
      L"",
      L"Found:"};
  if (inventory.found.empty()) lines.push_back(L"  (nothing)");
  for (const std::wstring& line : inventory.found) lines.push_back(L"  " + line);
  lines.push_back(L"");
  lines.push_back(L"Not found:");
  if (inventory.missing.empty()) lines.push_back(L"  (nothing)");
  for (const std::wstring& line : inventory.missing) lines.push_back(L"  " + line);
  lines.push_back(L"");
  lines.push_back(L"Left out:");
  if (inventory.leftOut.empty()) lines.push_back(L"  (nothing)");
  for (const std::wstring& line : inventory.leftOut) lines.push_back(L"  " + line);
  lines.push_back(L"");
  lines.push_back(L"Hidden in it:");
  lines.push_back(L"  Steam account names are written account-1, account-2 and so on (" +
                  std::to_wstring(names.accounts.size()) + L" known).");
  lines.push_back(L"  Steam persona names are written persona-1, persona-2 and so on (" +
                  std::to_wstring(names.personas.size()) + L" known).");
  lines.push_back(L"  Steam IDs are written <steam-id>; anything that looks like a password, token or ticket is "
                  L"written <hidden>.");
  lines.push_back(L"  Your Windows user name and your user folder are written <user>.");
  lines.push_back(L"  The names you gave your characters stay as you typed them, unless one holds a Steam account "
                  L"name.");
  lines.push_back(L"");
  lines.push_back(L"Never included: passwords, Steam sign-in tokens, loginusers.vdf and config.vdf.");
  lines.push_back(L"  Nor any other line of the Steam logs, nor a file reached through a link, a junction or a second "
                  L"name of another file.");
  return Lines(lines);
}

// Reads the names first so each copied text can be scrubbed, then the log and settings, the
// generated texts and the Steam logs; contents.txt comes last because it needs the finished
// inventory.
std::vector<ZipEntry> GatherReport() {
  Inventory inventory;
  std::vector<ZipEntry> entries;
  const std::wstring steamFolder = SteamFolder();
  const HiddenNames names = KnownNames(steamFolder);
  // The same names without the personas, so a character name that is also a persona stays readable
  // in the settings and generated texts.
  const HiddenNames userAndAccounts = {names.userTexts, names.accounts, {}, names.accountIds};

  // Not SettingsFilePath: that would make a settings file where the player has none.
  const std::wstring settingsPath = SettingsFolder() + L"\\settings.ini";
  // The settings go through ReadReportFile before LoadSettingsFrom; a link or missing file gives
  // default Settings, whose character count then decides which boxes' logs are read.
  const ReportFile settingsFile = ReadReportFile(ProfileRoot(settingsPath), settingsPath, kReportSettingsBytes);
  const bool settingsRead = settingsFile.state == ReportFile::State::Read;
  const Settings settings = settingsRead ? LoadSettingsFrom(settingsPath) : Settings{};

  const std::wstring logPath = LogFilePath();
  const ReportFile log = ReadReportFile(ProfileRoot(logPath), logPath, kReportLauncherLogBytes);
  if (NoteRead(log, L"the launcher's log", logPath, inventory)) {
    // The launcher writes the characters' names into its log: a persona of the same name stays.
    HiddenNames logNames = names;
    logNames.personas = PersonasBesides(names.personas, {settings.names.begin(), settings.names.end()});
    entries.push_back({kReportLauncherLogEntry, WideToUtf8(ScrubText(DecodeReportText(log.bytes), logNames))});
    inventory.found.push_back(Utf8ToWide(kReportLauncherLogEntry) + L": the end of " + logPath);
  }
  if (NoteRead(settingsFile, L"the settings file", settingsPath, inventory)) {
    // The names the player gave the characters stay as typed, but for an account name in one;
    // Steam IDs and secrets are hidden as in any other text the report copies.
    const std::wstring text = ScrubText(DecodeReportText(settingsFile.bytes), userAndAccounts);
    entries.push_back({kReportSettingsEntry, WideToUtf8(text)});
    inventory.found.push_back(Utf8ToWide(kReportSettingsEntry) + L": " + settingsPath);
  }

  const std::wstring platformFolder = PlatformFolder();
  entries.push_back({kReportVersionsEntry, VersionsText(platformFolder, steamFolder, inventory)});
  entries.push_back({kReportSystemEntry, SystemText()});
  // Indexed by box number, so the size is the last box plus one: indexes 0 to 9, of which
  // BoxesText fills 2 to 9.
  std::vector<bool> enabled(kLastBoxLooked + 1, false);
  entries.push_back({kReportBoxesEntry, BoxesText(!platformFolder.empty(), enabled)});

  if (!steamFolder.empty()) {
    AddSteamLogs(1, steamFolder, names, entries, inventory);
    for (int n = 2; n <= kLastBoxLooked; ++n) {
      // Box 1 is always looked at, and a box from 2 up when it is within the character count or
      // switched on: with 3 characters and box 6 switched on, boxes 1, 2, 3 and 6.
      if (n <= settings.characterCount || enabled[n]) AddSteamLogs(n, steamFolder, names, entries, inventory);
    }
  }
  // Inserted at the front so contents.txt is the zip's first entry, and only now, once every step
  // has added to the inventory.
  entries.insert(entries.begin(), {kReportContentsEntry, ContentsText(inventory, names)});
  // The paths these entries name may lie in the user's folder.
  for (ZipEntry& entry : entries) {
    // The log, settings and Steam logs were scrubbed as they were read; these two carry installed
    // paths and inventory lines that may name the profile folder.
    if (entry.name == kReportContentsEntry || entry.name == kReportVersionsEntry) {
      entry.bytes = WideToUtf8(HideNames(Utf8ToWide(entry.bytes), userAndAccounts));
    }
  }
  return entries;
}

}  // namespace

std::wstring MakeProblemReport() {
  const std::vector<ZipEntry> entries = GatherReport();
  SYSTEMTIME now{};
  // The same local time stamps every entry in the zip and names the file.
  GetLocalTime(&now);
  const std::string zip = BuildZip(entries, {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
  const std::wstring desktop = KnownFolder(FOLDERID_Desktop);
  std::wstring path;
  // path starts empty so the loop runs at least once; copy rises from 1 until the name is free, so
  // a report whose copy 1 name already exists gets copy 2.
  for (int copy = 1; path.empty() || FileExists(path); ++copy) {
    path = JoinPath(desktop, ReportFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, copy));
  }
  // An empty desktop path or zip, or a failed write, logs the path tried and returns an empty
  // string, which both callers take as failure.
  if (desktop.empty() || zip.empty() || !WriteWholeFile(path, zip)) {
    WriteLog(L"problem report could not be written to " + path);
    return {};
  }
  WriteLog(L"problem report written to " + path);
  return path;
}

bool IsReportRun(const std::wstring& commandLine) {
  if (commandLine.empty()) return false;  // CommandLineToArgvW would answer with our own path
  int count = 0;
  UniqueArgv arguments(CommandLineToArgvW(commandLine.c_str(), &count));
  if (!arguments) return false;
  // Index 0 is the program's path; the option counts anywhere after it, but only as an exact,
  // case-sensitive match.
  for (int i = 1; i < count; ++i) {
    if (std::wstring(arguments.Get()[i]) == kReportOption) return true;
  }
  return false;
}

int RunReportCommand() {
  const std::wstring path = MakeProblemReport();
  if (path.empty()) {
    WriteToConsole(L"The problem report could not be written to the desktop.\r\n");
    // Exit code 1 on failure; on success the path goes to the console and the code is 0.
    return 1;
  }
  WriteToConsole(path + L"\r\n");
  return 0;
}

void MakeProblemReportOver(HWND owner) {
  // The page answers while the report is made, so the button can be pressed again meanwhile.
  static bool underWay = false;
  // A press during the pumped wait returns at once; the flag is cleared before either message is
  // shown.
  if (underWay) return;
  underWay = true;
  std::wstring path;
  RunWhilePumping([&path] { path = MakeProblemReport(); });
  underWay = false;
  if (path.empty()) {
    ui::ShowMessage(owner, L"No problem report",
                    L"The report could not be written to your desktop. Check that the desktop folder exists and "
                    L"is not full, then try again.",
                    {}, true);
    return;
  }
  ui::ShowMessage(owner, L"Problem report made",
                  L"It is on your desktop:\n" + path +
                      L"\n\nSend this file with a few words about what went wrong. It holds no password and no "
                      L"Steam sign-in, and Steam account names in it read account-1, account-2 and so on.",
                  {}, false);
}

}  // namespace launcher
