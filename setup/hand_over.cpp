#include "setup/hand_over.h"

#include <sddl.h>

#include <cwctype>
#include <vector>

#include "setup/fresh_folder.h"
#include "setup/install_layout.h"
#include "owners/owner.h"
#include "shared/paths.h"

using namespace shared;

namespace setup {

namespace {

struct LocalMemoryTraits {  // what ConvertStringSecurityDescriptorToSecurityDescriptorW allocates
  using Value = PSECURITY_DESCRIPTOR;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::LocalFree(v); }
};

constexpr DWORD kChunk = 1 << 20;

struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileId&) const = default;
};

bool ReadFileId(HANDLE file, FileId* id, BY_HANDLE_FILE_INFORMATION* info) {
  if (!GetFileInformationByHandle(file, info)) return false;
  *id = {info->dwVolumeSerialNumber, info->nFileIndexHigh, info->nFileIndexLow};
  return true;
}

bool CopyBytes(HANDLE from, HANDLE to) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(from, buffer.data(), kChunk, &read, nullptr)) return false;
    if (read == 0) return true;
    DWORD written = 0;
    if (!WriteFile(to, buffer.data(), read, &written, nullptr) || written != read) return false;
  }
}

bool IsHexDigits(const std::wstring& text) {
  for (wchar_t c : text) {
    if (!std::iswxdigit(c)) return false;
  }
  return !text.empty();
}

}  // namespace

bool RunsAsSystem() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  union {
    TOKEN_USER user;
    BYTE bytes[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  } buffer = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, &buffer, sizeof buffer, &size)) return false;
  return IsWellKnownSid(buffer.user.User.Sid, WinLocalSystemSid) != FALSE;
}

UniqueFile WriteHeldCopy(const std::wstring& source, const std::wstring& target) {
  UniqueFile from(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) return {};
  FileId written;
  {
    // CREATE_NEW fails on anything of that name, a link included (which is not followed).
    UniqueFile to(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!to) return {};
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!CopyBytes(from.Get(), to.Get()) || !ReadFileId(to.Get(), &written, &info)) {
      to.Reset();
      DeleteFileW(target.c_str());
      return {};
    }
  }
  // A program cannot be started from a file that is open for writing, so the writing handle
  // is closed and a read-only one that shares reading alone is opened. In between, only who
  // may write in the folder could touch the file; what is opened must be the very file that
  // was written, under no other name.
  UniqueFile held(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FileId opened;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!held || !ReadFileId(held.Get(), &opened, &info) || !(opened == written) || info.nNumberOfLinks != 1 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return {};
  }
  return held;
}

bool MakeHandOverCopy(const std::wstring& source, const std::wstring& parent, bool locked, HandOverCopy* copy) {
  Owner<LocalMemoryTraits> descriptor;
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  if (locked) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockedFolderSecurity, SDDL_REVISION_1, descriptor.Put(), nullptr)) {
      return false;
    }
    security.lpSecurityDescriptor = descriptor.Get();
  }
  const std::wstring folder = CreateFreshFolder(parent, kHandOverFolderStem, locked ? &security : nullptr);
  if (folder.empty()) return false;
  const std::wstring path = JoinPath(folder, kUninstallCopyName);
  UniqueFile held = WriteHeldCopy(source, path);
  if (!held) {
    RemoveDirectoryW(folder.c_str());  // empty unless the copy could not be taken away again
    return false;
  }
  copy->folder = folder;
  copy->path = path;
  copy->held = std::move(held);
  return true;
}

void RemoveHandOverCopyAtRestart(const std::wstring& folder, const std::wstring& path) {
  // Only an elevated process may schedule this; otherwise the copy stays in TEMP.
  MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void RemoveHandOverCopyNow(const HandOverCopy& copy) {
  if (DeleteFileW(copy.path.c_str()) && RemoveDirectoryW(copy.folder.c_str())) return;
  RemoveHandOverCopyAtRestart(copy.folder, copy.path);
}

bool IsHandOverCopyPath(const std::wstring& exePath) {
  const std::wstring path = NormalizePath(exePath);
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || _wcsicmp(path.substr(slash + 1).c_str(), kUninstallCopyName) != 0) return false;
  const std::wstring folder = path.substr(0, slash);
  const size_t folderSlash = folder.find_last_of(L'\\');
  const std::wstring name = folderSlash == std::wstring::npos ? folder : folder.substr(folderSlash + 1);
  const std::wstring stem = std::wstring(kHandOverFolderStem) + L"-";
  return name.size() == stem.size() + 16 && _wcsnicmp(name.c_str(), stem.c_str(), stem.size()) == 0 &&
         IsHexDigits(name.substr(stem.size()));
}

}  // namespace setup
