// Download, staging and installation of release and addon files.
//
// A staged file is installed only as the very file that passed its check: the copy in the
// secure folder is made as a CheckedFile (delete access for us, only reading shared), so
// while it is held nobody can write to it, replace it or rename it, and it is renamed into
// place through that same handle. Where the install folder lies on another volume a rename is
// impossible: the bytes are then copied out of the held handle and the staged copy deleted
// through it. A re-hash after a plain MoveFileEx would leave a window between the check and
// the move; holding the handle leaves none.
#include "updater/staging/staging.h"

#include <windows.h>
#include <aclapi.h>

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "updater/crypto/hash.h"
#include "updater/documents/confined_path.h"
#include "updater/staging/secure_folder.h"
#include "updater/staging/stage_copies.h"
#include "updater/system/console.h"
#include "updater/system/folder_tree.h"
#include "updater/system/folders.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/transfer/http.h"

namespace freshen {
namespace {

constexpr int kDownloadFailed = -4;
constexpr int kDownloadBad = -7;
constexpr int kStagingFailed = -10;

using HeldFiles = std::map<std::wstring, CheckedFile>;

bool AllConfined(const SFileMap& files) {
  for (const auto& [path, file] : files) {
    if (!IsConfinedPath(path) || file.path != path) return false;
  }
  return true;
}

bool IsUtilityItself(const std::wstring& path) {
  return CompareStringOrdinal(path.c_str(), -1, L"Freshen.exe", -1, TRUE) == CSTR_EQUAL;
}

// Copies the selected files into the secure folder and checks each copy again, keeping the
// checked copies held. The folders are made first, in path order; the copies then several at once.
bool SecureAndHold(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files, HeldFiles& held) {
  if (!AllConfined(files)) return false;
  std::vector<const std::wstring*> paths;
  std::vector<CopyToStage> copies;
  std::wstring lastFolder;
  for (auto& [path, file] : files) {
    if (file.state != 1 && file.state != 2) continue;
    const std::wstring part = SplitPath(path).first;
    // The folders below the secure folder are made the same safe way, never through a link.
    if (!part.empty() && part != lastFolder && !CreateSecureSubfolder(secureFolder, part.substr(1))) return false;
    lastFolder = part;
    paths.push_back(&path);
    copies.push_back({fromFolder + L"\\" + path, secureFolder + L"\\" + path, file.hash});
  }
  std::optional<std::vector<CheckedFile>> staged = StageCopies(copies);
  if (!staged) return false;
  for (size_t i = 0; i < paths.size(); ++i) held[*paths[i]] = std::move((*staged)[i]);
  return true;
}

// Across volumes: the held bytes are written to the target, then the staged copy is deleted.
bool CopyHeld(HANDLE file, const std::wstring& target) {
  const UniqueHandle out =
      FileHandle(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;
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
  return true;
}

bool InstallHeld(CheckedFile& checked, const std::wstring& target) {
  if (!checked.file) return false;
  if (MoveCheckedFile(checked, target)) return true;
  if (GetLastError() != ERROR_NOT_SAME_DEVICE || !CopyHeld(checked.file.Get(), target)) return false;
  DeleteCheckedFile(checked);
  return true;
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
    // Written as it arrives and hashed on the way; the target is replaced only by a whole body
    // with the right hash. An error page, a broken transfer or a failed write is a failed
    // download, a wrong hash a bad one.
    const FileDownload result = DownloadToFile(file.url, target, file.hash);
    if (result == FileDownload::Failed) {
      Print(L" FAILED");
      return kDownloadFailed;
    }
    if (result == FileDownload::BadHash) {
      Print(L" BAD!!!");
      return kDownloadBad;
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
  HeldFiles held;
  if (!EnsureSecureFolder(secureFolder) || !SecureAndHold(fromFolder, secureFolder, files, held)) {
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
    CheckedFile checked = std::move(held[path]);
    if (InstallHeld(checked, target)) {
      checked.file.Reset();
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
