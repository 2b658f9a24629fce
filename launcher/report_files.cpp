#include "launcher/report_files.h"

#include <windows.h>

#include <cwchar>

#include "launcher/report_rules.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/profile_files.h"

using namespace shared;

namespace launcher {

namespace {

constexpr DWORD kLinkOrFolder = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;

std::wstring FinalPath(HANDLE handle) {
  wchar_t buffer[MAX_PATH * 4] = {};
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(buffer, length) : std::wstring();
}

// Wine opens what a Linux symbolic link to a file leads to even when asked for the link itself,
// and shows it as a plain file of one name; only the opened file's own path then tells: it must
// be the held folder's path and the name asked for.
bool OpenedWhereAsked(HANDLE file, HANDLE folder, const std::wstring& path) {
  const std::wstring filePath = FinalPath(file);
  const std::wstring folderPath = FinalPath(folder);
  if (filePath.empty() || folderPath.empty()) return false;
  const std::wstring expected = JoinPath(folderPath, FileNameOf(path));
  return _wcsicmp(filePath.c_str(), expected.c_str()) == 0;
}

ReportFile::State MissingOrLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ReportFile::State::Missing;
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? ReportFile::State::Link : ReportFile::State::Missing;
}

}  // namespace

ReportFile ReadReportFile(const std::wstring& root, const std::wstring& path, uint64_t limit) {
  const std::wstring folder = ParentFolder(path);
  HeldFolders held;
  if (!HoldFoldersWithoutLinks(root, folder, false, &held)) {
    // A folder on the way that is there but could not be held is a link or junction.
    return {GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES ? ReportFile::State::Missing
                                                                          : ReportFile::State::Link};
  }
  // Steam and the launcher keep their logs open for writing, so every sharing mode is granted.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr));
  if (!file) return {MissingOrLink(path)};
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.Get(), &info)) return {};
  if ((info.dwFileAttributes & kLinkOrFolder) == FILE_ATTRIBUTE_DIRECTORY) return {};  // a folder of that name
  const DWORD pathAttributes = GetFileAttributesW(path.c_str());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks != 1 ||
      pathAttributes == INVALID_FILE_ATTRIBUTES || (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !OpenedWhereAsked(file.Get(), held.handles.back().Get(), path)) {
    return {ReportFile::State::Link};
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return {};
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(TailStart(static_cast<uint64_t>(size.QuadPart), limit));
  if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) return {};
  std::string bytes(static_cast<size_t>(size.QuadPart - start.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    return {};
  }
  bytes.resize(read);
  return {ReportFile::State::Read, DropCutFirstLine(bytes, start.QuadPart == 0)};
}

}  // namespace launcher
