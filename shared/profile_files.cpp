#include "shared/profile_files.h"

#include <shlobj.h>

#include <cwchar>

#include "shared/paths.h"

namespace shared {

namespace {

constexpr DWORD kLinkOrFolder = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;

// A folder opened itself, never what a link there points to. Shared for reading and writing
// only: while it is open nobody can rename or delete it, and so not put a link in its place.
// Wine opens the target of a Linux symbolic link even when asked for the link itself, and only
// the path then shows the link: a folder whose path shows one is refused as well.
UniqueFile OpenFolderItself(const std::wstring& path, DWORD extraAccess, DWORD share) {
  UniqueFile folder(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE | extraAccess, share, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder) return {};
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(folder.Get(), &info) || (info.dwFileAttributes & kLinkOrFolder) != FILE_ATTRIBUTE_DIRECTORY) {
    return {};
  }
  const DWORD pathAttributes = GetFileAttributesW(path.c_str());
  if (pathAttributes == INVALID_FILE_ATTRIBUTES || (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {};
  return folder;
}

// A file opened itself: not a folder, not a link, and under no second name, so that writing or
// deleting it touches no other file.
bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & kLinkOrFolder) == 0 &&
         info.nNumberOfLinks == 1;
}

void DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

bool RunsWithRaisedRights() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
      elevation.TokenIsElevated != 0) {
    return true;
  }
  union {
    TOKEN_USER user;
    BYTE bytes[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  } buffer = {};
  return GetTokenInformation(token.Get(), TokenUser, &buffer, sizeof buffer, &size) &&
         IsWellKnownSid(buffer.user.User.Sid, WinLocalSystemSid);
}

bool PathWithin(const std::wstring& path, const std::wstring& folder) {
  const std::wstring p = NormalizePath(path);
  const std::wstring f = NormalizePath(folder);
  if (f.empty() || p.size() < f.size() || _wcsnicmp(p.c_str(), f.c_str(), f.size()) != 0) return false;
  return p.size() == f.size() || p[f.size()] == L'\\' || f.back() == L'\\';
}

std::wstring LinkCheckRoot(const std::wstring& path) {
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  return !profile.empty() && PathWithin(path, profile) ? profile : path;
}

bool HoldFoldersWithoutLinks(const std::wstring& root, const std::wstring& folder, bool create, HeldFolders* held) {
  held->handles.clear();
  if (!PathWithin(folder, root)) return false;
  // The root is where the user's own folders begin; it is held, so it stays where it is.
  UniqueFile rootHandle(CreateFileW(NormalizePath(root).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!rootHandle) return false;
  HeldFolders chain;
  chain.handles.push_back(std::move(rootHandle));
  std::wstring path = NormalizePath(root);
  const std::wstring rest = NormalizePath(folder).substr(path.size());
  size_t start = 0;
  while (start < rest.size()) {
    while (start < rest.size() && rest[start] == L'\\') ++start;
    if (start >= rest.size()) break;
    const size_t end = rest.find(L'\\', start);
    const std::wstring part = rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    start = end == std::wstring::npos ? rest.size() : end;
    if (part == L"." || part == L"..") return false;
    path = JoinPath(path, part);
    UniqueFile next = OpenFolderItself(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!next && create && CreateDirectoryW(path.c_str(), nullptr)) {
      next = OpenFolderItself(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
    }
    if (!next) return false;
    chain.handles.push_back(std::move(next));
  }
  *held = std::move(chain);
  return true;
}

UniqueFile OpenProfileFile(const std::wstring& dataFolder, const std::wstring& path, DWORD access, DWORD disposition,
                           HeldFolders* held) {
  if (!HoldFoldersWithoutLinks(LinkCheckRoot(dataFolder), ParentFolder(path), true, held)) return {};
  UniqueFile file(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file || !IsPlainFile(file.Get())) return {};
  return file;
}

void DeleteProfileFileAndFolder(const std::wstring& dataFolder, const std::wstring& folder, const std::wstring& name) {
  HeldFolders parents;
  if (!HoldFoldersWithoutLinks(LinkCheckRoot(dataFolder), ParentFolder(folder), false, &parents)) return;
  // The folder itself may be deleted through this handle, by nobody else while it is open.
  UniqueFile own = OpenFolderItself(folder, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!own) return;
  {
    UniqueFile file(CreateFileW(JoinPath(folder, name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    // Deleting a second name only takes that name away; a link is left as it is.
    if (file && GetFileInformationByHandle(file.Get(), &info) && (info.dwFileAttributes & kLinkOrFolder) == 0) {
      DeleteByHandle(file.Get());
    }
  }
  DeleteByHandle(own.Get());  // refused while anything else is in it
}

}  // namespace shared
