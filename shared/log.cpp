#include "shared/log.h"

#include <cstdio>
#include <cwchar>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/profile_files.h"
#include "shared/text.h"

namespace shared {

namespace {

std::wstring LocalDataFolder() { return JoinPath(KnownFolder(FOLDERID_LocalAppData), L"VelmoraDodududi"); }

// Wine does not make appends atomic across processes: two writers can land on the same end
// offset and one line overwrites the other. A named mutex around the one write keeps every
// line; it is held for one write only, and a writer that cannot get it within a second
// writes anyway rather than lose its line or hang.
class LogWriteGuard {
 public:
  LogWriteGuard() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\VelmoraDodududi.Log")) {
    if (mutex_) {
      const DWORD wait = WaitForSingleObject(mutex_.Get(), 1000);
      owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
  }
  ~LogWriteGuard() {
    if (owned_) ReleaseMutex(mutex_.Get());
  }
  LogWriteGuard(const LogWriteGuard&) = delete;
  LogWriteGuard& operator=(const LogWriteGuard&) = delete;

 private:
  UniqueHandle mutex_;
  bool owned_ = false;
};

}  // namespace

std::wstring LogFilePath() { return JoinPath(LocalDataFolder(), L"VelmoraDodududi.log"); }

std::string FormatLogPrefix(const SYSTEMTIME& t, DWORD processId) {
  char buffer[64] = {};
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, static_cast<unsigned long>(processId));
  return buffer;
}

std::wstring EscapeLogText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\t') {
      out += L"\\t";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      wchar_t hex[8] = {};
      std::swprintf(hex, 8, L"\\x%02X", static_cast<unsigned>(c));
      out += hex;
    } else if (c == 0x2028 || c == 0x2029) {
      out += c == 0x2028 ? L"\\u2028" : L"\\u2029";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::wstring LogValue(const std::wstring& value) {
  if (value.size() <= kLogValueLength) return EscapeLogText(value);
  size_t cut = kLogValueLength;
  // Half of a surrogate pair would turn into a replacement character.
  if (value[cut - 1] >= 0xD800 && value[cut - 1] <= 0xDBFF) --cut;
  return EscapeLogText(value.substr(0, cut)) + L"...";
}

void WriteLog(const std::wstring& message) {
  // Append-only access makes every write land at the end, even with other writers; one write
  // per line keeps lines of different processes whole. With raised rights the log is written
  // only where no link or junction in the user's profile leads (the line is lost otherwise).
  HeldFolders held;
  UniqueFile file;
  if (RunsWithRaisedRights()) {
    file = OpenProfileFile(KnownFolder(FOLDERID_LocalAppData), LogFilePath(), FILE_APPEND_DATA, OPEN_ALWAYS, &held);
  } else {
    CreateFolders(LocalDataFolder());
    file.Reset(CreateFileW(LogFilePath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file) return;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  const std::string line = FormatLogPrefix(now, GetCurrentProcessId()) + WideToUtf8(EscapeLogText(message)) + "\r\n";
  DWORD written = 0;
  LogWriteGuard guard;
  WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace shared
