// Download, staging and installation of release and addon files.
//
// A staged file is installed only as the very file that passed its check: the check opens the
// copy in the secure folder with delete access and shares it for reading only, so while that
// handle is held nobody can write to it, replace it or rename it; the file is then renamed into
// place through the same handle (FileRenameInfo, replacing the target). Where the install
// folder lies on another volume, a rename is impossible and the bytes are copied out of the
// held handle instead. A re-hash after a plain MoveFileEx would leave a window between the check
// and the move; holding the handle leaves none.
#include "updater/release_files.h"

#include <windows.h>
#include <aclapi.h>

#include <map>
#include <memory>
#include <new>

#include "updater/console.h"
#include "updater/folders.h"
#include "updater/hash.h"
#include "updater/http.h"
#include "updater/native_file.h"
#include "updater/owner.h"

namespace freshen {
namespace {

constexpr int kDownloadFailed = -4;
constexpr int kDownloadBad = -7;
constexpr int kStagingFailed = -10;

using HeldFiles = std::map<std::wstring, UniqueHandle>;

bool AllConfined(const SFileMap& files) {
  for (const auto& [path, file] : files) {
    if (!IsConfinedPath(path) || file.path != path) return false;
  }
  return true;
}

bool IsUtilityItself(const std::wstring& path) {
  return CompareStringOrdinal(path.c_str(), -1, L"Freshen.exe", -1, TRUE) == CSTR_EQUAL;
}

// Opens a staged copy so that it cannot change while held: read and delete access for us,
// only reading shared. A link in its place is opened as the link and refused.
UniqueHandle HoldStagedFile(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    file.Release();
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nNumberOfLinks != 1) {
    return {};
  }
  return file;
}

// Copies the selected files into the secure folder and checks each copy again, keeping the
// checked copies held.
bool SecureAndHold(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files, HeldFiles& held) {
  if (!AllConfined(files)) return false;
  for (auto& [path, file] : files) {
    if (file.state != 1 && file.state != 2) continue;
    const std::wstring source = fromFolder + L"\\" + path;
    const std::wstring copy = secureFolder + L"\\" + path;
    const std::wstring part = SplitPath(path).first;
    if (!part.empty()) CreateSubfolders(secureFolder, part.substr(1));
    if (!CopyFileW(source.c_str(), copy.c_str(), FALSE)) return false;
    UniqueHandle checked = HoldStagedFile(copy);
    Digest digest;
    if (!checked || !NT_SUCCESS(HashOpenFile(checked.Get(), digest)) || HexDigest(digest) != file.hash) {
      checked.Reset();
      DeleteFileW(copy.c_str());
      return false;
    }
    held[path] = std::move(checked);
  }
  return true;
}

bool RenameHeld(HANDLE file, const std::wstring& target) {
  const size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bytes]());
  if (!buffer) return false;
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != FALSE;
}

// Across volumes: the held bytes are written to the target, then the staged copy is deleted.
bool CopyHeld(HANDLE file, const std::wstring& target) {
  UniqueHandle out(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (out.Get() == INVALID_HANDLE_VALUE) {
    out.Release();
    return false;
  }
  constexpr DWORD kBlock = 1 << 20;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
  if (!block) return false;
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block.get(), kBlock, &read, nullptr)) return false;
    if (read == 0) break;
    DWORD written = 0;
    if (!WriteFile(out.Get(), block.get(), read, &written, nullptr) || written != read) return false;
  }
  FILE_DISPOSITION_INFO dispose = {TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
  return true;
}

bool InstallHeld(HANDLE file, const std::wstring& target) {
  if (RenameHeld(file, target)) return true;
  return GetLastError() == ERROR_NOT_SAME_DEVICE && CopyHeld(file, target);
}

// The installed file takes the permissions its folder passes on, not the secure folder's.
void InheritFolderPermissions(const std::wstring& target) {
  alignas(DWORD) unsigned char aclBuffer[8] = {};
  auto* acl = reinterpret_cast<PACL>(aclBuffer);
  if (!InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION)) return;
  std::wstring name = target;
  SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, acl, nullptr);
}

}  // namespace

int DownloadFiles(const std::wstring& folder, SFileMap& files) {
  // Paths are checked where the documents are read; a list that still holds an escaping path
  // is refused whole, before anything is written.
  if (!AllConfined(files)) return kDownloadBad;
  Print(L"Downloading");
  int count = 0;
  for (auto& [path, file] : files) {
    if (file.state != 1) continue;
    ++count;
    const std::wstring part = SplitPath(path).first;
    if (!part.empty()) CreateSubfolders(folder, part.substr(1));
    const std::wstring target = folder + L"\\" + path;
    const FileHash present = HashFile(target);
    if (NT_SUCCESS(present.status) && HexDigest(present.digest) == file.hash) {
      file.state = 2;
      continue;
    }
    Print(L"\tDownloading: " + path + L" ...", false);
    const std::optional<std::string> body = FetchUrl(file.url);
    if (!body) {
      Print(L" FAILED");
      return kDownloadFailed;
    }
    const Digest digest = HashBytes(*body);
    // A hash that cannot be computed proves nothing: that download failed.
    if (digest.empty()) {
      Print(L" FAILED");
      return kDownloadFailed;
    }
    if (HexDigest(digest) != file.hash) {
      Print(L" BAD!!!");
      return kDownloadBad;
    }
    // A file that was not written is no download: later steps would find it missing.
    if (!NT_SUCCESS(StoreFile(target, *body))) {
      Print(L" FAILED");
      return kDownloadFailed;
    }
    file.state = 2;
    Print(L" done");
  }
  return count;
}

bool SecureFiles(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files) {
  HeldFiles held;
  return SecureAndHold(fromFolder, secureFolder, files, held);
}

int ApplyFiles(const std::wstring& targetFolder, const std::wstring& fromFolder, SFileMap& files) {
  Print(L"Applying updates");
  const std::wstring secureFolder = SecureFolder();
  CreateDirectoryW(secureFolder.c_str(), nullptr);
  HeldFiles held;
  if (!SecureAndHold(fromFolder, secureFolder, files, held)) {
    Print(L"Failed to secure update files - possible tampering detected");
    return kStagingFailed;
  }
  int count = 0;
  for (auto& [path, file] : files) {
    // The running utility is never replaced: its new copy stays staged.
    if (file.state != 2 || IsUtilityItself(path)) continue;
    Print(L"\tInstalling: " + path + L" ...", false);
    const std::wstring target = targetFolder + L"\\" + path;
    const std::wstring part = SplitPath(path).first;
    if (!part.empty()) CreateSubfolders(targetFolder, part.substr(1));
    UniqueHandle checked = std::move(held[path]);
    if (checked && InstallHeld(checked.Get(), target)) {
      checked.Reset();
      InheritFolderPermissions(target);
      Print(L" done");
    } else {
      Print(L" FAILED");
    }
    ++count;
  }
  return count;
}

}  // namespace freshen
