/*
 * Reads the ends of a box Steam's console and service logs and decides whether that Steam waits on
 * the game while its service has stalled. CheckSteamLogsForStall first takes the console log's
 * last game report. Only when that report is a wait does it convert the report's local time to UTC
 * and pass the service log's stamps, the report time and the current UTC time to
 * ServiceLogShowsStall.
 */
#include "launcher/stall_check.h"

#include <windows.h>

#include "launcher/stall_log_parse.h"
#include "shared/handles.h"
#include "shared/text.h"

using namespace shared;

namespace launcher {

namespace {

constexpr DWORD kTailBytes = 65536;

int64_t CivilSecondsOf(const SYSTEMTIME& time) {
  return CivilSeconds(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

}  // namespace

std::wstring ReadFileTail(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A file that cannot be opened reads as empty text, which the parsers treat as no report and no
  // stamps.
  if (!file) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) size.QuadPart = 0;
  LARGE_INTEGER start{};
  // For a 100000-byte file, reading starts at byte 34464, so only the last 65536 bytes are read. A
  // smaller file, or one whose size could not be read, is read from its start.
  start.QuadPart = size.QuadPart > kTailBytes ? size.QuadPart - kTailBytes : 0;
  if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) return {};
  std::string bytes(kTailBytes, '\0');
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), kTailBytes, &read, nullptr)) return {};
  bytes.resize(read);
  return Utf8ToWide(bytes);
}

StallCheck CheckSteamLogsForStall(const std::wstring& consoleLog, const std::wstring& serviceLog) {
  const GameActionEntry entry = ParseGameActionLine(ReadFileTail(consoleLog));
  if (!entry.found || !entry.waiting) return {};
  // The console log writes the computer's local time, the service log UTC.
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(entry.year);
  local.wMonth = static_cast<WORD>(entry.month);
  local.wDay = static_cast<WORD>(entry.day);
  local.wHour = static_cast<WORD>(entry.hour);
  local.wMinute = static_cast<WORD>(entry.minute);
  local.wSecond = static_cast<WORD>(entry.second);
  SYSTEMTIME utc{};
  // When the conversion fails, the wait is still reported, but without a stall verdict.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return {true, false};
  SYSTEMTIME nowUtc{};
  GetSystemTime(&nowUtc);
  const std::vector<int64_t> times = ServiceLogTimes(ReadFileTail(serviceLog));
  // Both times go through CivilSeconds in UTC, the same scale as the service-log stamps.
  return {true, ServiceLogShowsStall(times, CivilSecondsOf(utc), CivilSecondsOf(nowUtc))};
}

}  // namespace launcher
