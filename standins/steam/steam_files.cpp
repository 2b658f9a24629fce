#include "standins/steam/steam_files.h"

#include <windows.h>

#include <cstdio>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "shared/vdf.h"
#include "standins/common/box_tag.h"
#include "standins/common/box_view.h"

using namespace shared;

namespace {

constexpr unsigned long long kUnixEpochIn100ns = 116444736000000000ULL;

// OPEN_ALWAYS with FILE_APPEND_DATA creates a missing file and always writes at its end. The wide
// sharing lets several processes append to the same log and read it at the same time. Returns
// false when the file does not open or the write fails.
bool AppendBytes(const std::wstring& path, const std::string& bytes) {
  UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
}

// The folder is created first so that the append in AppendBytes does not fail on a missing logs
// folder under the write path.
std::wstring BoxedLogPath(const std::wstring& steamFolder, const wchar_t* name) {
  const std::wstring path = standin::BoxedPathForWrite(steamFolder + L"\\logs\\" + name);
  CreateFolders(ParentFolder(path));
  return path;
}

// FILETIME counts 100-ns units, so one second is 10,000,000 of them; secondsAgo 5 moves the time
// back by 50,000,000 units.
SYSTEMTIME UtcSecondsAgo(unsigned secondsAgo) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
  value.QuadPart -= static_cast<unsigned long long>(secondsAgo) * 10000000ULL;
  FILETIME then{value.LowPart, value.HighPart};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&then, &time);
  return time;
}

}  // namespace

std::wstring RememberedAccount(const std::wstring& steamFolder) {
  // An empty path from BoxedPathForRead is taken as "nothing to read", and the result is empty.
  const std::wstring path = standin::BoxedPathForRead(steamFolder + L"\\config\\loginusers.vdf");
  if (path.empty()) return {};
  // Only the first AccountName in the file counts.
  const auto accounts = FindVdfValues(ReadTextFile(path), L"AccountName");
  return accounts.empty() ? std::wstring() : accounts.front();
}

void RememberAccount(const std::wstring& steamFolder, const std::wstring& account) {
  const std::wstring path = standin::BoxedPathForWrite(steamFolder + L"\\config\\loginusers.vdf");
  CreateFolders(ParentFolder(path));
  // The file holds a single fixed user entry, with the account written as UTF-8 between quotes
  // exactly as given.
  WriteWholeFile(path, "\"users\"\r\n{\r\n\t\"76561190000000001\"\r\n\t{\r\n\t\t\"AccountName\"\t\t\"" +
                           WideToUtf8(account) + "\"\r\n\t\t\"RememberPassword\"\t\t\"1\"\r\n\t}\r\n}\r\n");
  standin::WriteBoxedRegistryString(L"Software\\Valve\\Steam", L"AutoLoginUser", account);
}

void LogGameAction(const std::wstring& steamFolder, const std::wstring& state, unsigned secondsAgo) {
  const SYSTEMTIME utc = UtcSecondsAgo(secondsAgo);
  SYSTEMTIME local{};
  // Passing nullptr converts with the current time zone, so console lines carry local time while
  // service lines below stay in UTC.
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  char stamp[64];
  // The stamp takes the form "[yyyy-mm-dd hh:mm:ss] " and is followed by "GameAction ... LaunchApp
  // <state>".
  std::snprintf(stamp, sizeof stamp, "[%04u-%02u-%02u %02u:%02u:%02u] ", local.wYear, local.wMonth, local.wDay,
                local.wHour, local.wMinute, local.wSecond);
  AppendBytes(BoxedLogPath(steamFolder, L"console_log.txt"),
              stamp + std::string("GameAction [AppID 604118, ActionID 1] : LaunchApp ") + WideToUtf8(state) + "\r\n");
}

void LogService(const std::wstring& steamFolder, const std::wstring& text, unsigned secondsAgo) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const SYSTEMTIME utc = UtcSecondsAgo(secondsAgo);
  char stamp[64];
  // wDayOfWeek 0 is Sunday and wMonth counts from 1, hence the -1. The stamp takes the form "Www
  // Mmm dd hh:mm:ss yyyy UTC - ".
  std::snprintf(stamp, sizeof stamp, "%s %s %02u %02u:%02u:%02u %04u UTC - ", kDays[utc.wDayOfWeek],
                kMonths[utc.wMonth - 1], utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wYear);
  AppendBytes(BoxedLogPath(steamFolder, L"service_log.txt"), stamp + WideToUtf8(text) + "\r\n");
}

std::wstring GameExePath(const std::wstring& steamFolder) {
  const std::wstring libraries = standin::BoxedPathForRead(steamFolder + L"\\steamapps\\libraryfolders.vdf");
  // Libraries are tried in the order the list gives them, and the first one with an existing app
  // manifest decides. A missing list file is parsed as empty text.
  for (const std::wstring& library : SteamLibraryFolders(libraries.empty() ? L"" : ReadTextFile(libraries))) {
    const std::wstring manifest = standin::BoxedPathForRead(library + L"\\steamapps\\appmanifest_604118.acf");
    if (manifest.empty() || !FileExists(manifest)) continue;
    const auto folders = FindVdfValues(ReadTextFile(manifest), L"installdir");
    // A manifest without installdir falls back to the default folder name.
    const std::wstring folder = folders.empty() ? L"Velmora Chronicles" : folders.front();
    return library + L"\\steamapps\\common\\" + folder + L"\\VelmoraChronicles.exe";
  }
  return {};
}

// Not routed through the box view, so boxed and unboxed runs append to the one file that tests
// read.
std::wstring EventLogPath(const std::wstring& steamFolder) { return steamFolder + L"\\standin-events.txt"; }

void LogEvent(const std::wstring& steamFolder, const std::wstring& event) {
  const std::wstring box = standin::CurrentBox();
  // Outside a box a line looks like "Computer 4312 signed in".
  AppendBytes(EventLogPath(steamFolder), WideToUtf8((box.empty() ? L"Computer" : box) + L" " +
                                                    std::to_wstring(GetCurrentProcessId()) + L" " + event) +
                                             "\r\n");
}
