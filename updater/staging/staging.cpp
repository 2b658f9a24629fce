// Download, staging and installation of release and addon files.
//
// A staged file is installed only as the very file that passed its check: the copy in the
// secure folder is made as a CheckedFile (delete access for us, only reading shared), so
// while it is held nobody can write to it, replace it or rename it, and it is renamed into
// place through that same handle. Where the install folder lies on another volume a rename is
// impossible: the bytes are then copied out of the held handle and the staged copy deleted
// through it. A re-hash after a plain MoveFileEx would leave a window between the check and
// the move; holding the handle leaves none.
//
// Installing is all or nothing (see apply_journal.h): every file that is replaced is kept
// aside in the apply folder until every new file is in place, and any failure puts them all
// back. The running utility itself is never replaced.
#include "updater/staging/staging.h"

#include <windows.h>
#include <aclapi.h>

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "updater/crypto/hash.h"
#include "updater/documents/confined_path.h"
#include "updater/exit_code.h"
#include "updater/staging/apply_journal.h"
#include "updater/staging/apply_move_hook.h"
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

using HeldFiles = std::map<std::wstring, CheckedFile>;

struct FindTraits {  // FindFirstFileW
  using Value = HANDLE;
  static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) noexcept { ::FindClose(v); }
};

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
    if (file.state != FileState::ToDownload && file.state != FileState::Downloaded) continue;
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

bool InstallHeld(CheckedFile& checked, const std::wstring& target) {
  if (!checked.file) return false;
  if (MoveCheckedFile(checked, target)) return true;
  if (GetLastError() != ERROR_NOT_SAME_DEVICE || !CopyCheckedFileTo(checked, target)) return false;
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

constexpr wchar_t kSecureFailedText[] = L"Failed to secure update files - possible tampering detected";
constexpr wchar_t kUndoneText[] = L"Failed to install update files - previous files restored";
constexpr wchar_t kNotUndoneText[] = L"Failed to install update files - the next run restores the previous files";

bool StageFiles(const std::wstring& fromFolder, SFileMap& files, HeldFiles& held) {
  const std::wstring secureFolder = ClaimSecureFolder(SecureFolder());
  return !secureFolder.empty() && SecureAndHold(fromFolder, secureFolder, files, held);
}

// A name for this apply's kept files that no earlier apply used: the time and the process id.
std::wstring AsideFolderName() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long stamp = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return std::to_wstring(stamp) + L"-" + std::to_wstring(GetCurrentProcessId());
}

DWORD AttributesOf(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
  const DWORD error = GetLastError();
  // Something the system will not describe is there all the same.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? INVALID_FILE_ATTRIBUTES : 0;
}

// Whether something is at the path, as AttributesOf tells, and its name as the folder holds it
// (the path's own name when it cannot be read): one look at the folder for both, where reading
// the attributes and then the name took two for every file of the apply.
bool LookUpEntry(const std::wstring& path, std::wstring& nameOnDisk) {
  WIN32_FIND_DATAW data = {};
  const Owner<FindTraits> find(FindFirstFileW(path.c_str(), &data));
  if (find) {
    nameOnDisk = data.cFileName;
    return true;
  }
  const DWORD error = GetLastError();
  nameOnDisk = SplitPath(path).second;
  // Something the system will not describe is there all the same.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The name of the entry at the path as the folder holds it, which may differ in case from
// the path's; the path's own name when it cannot be read.
std::wstring NameOnDisk(const std::wstring& path) {
  std::wstring name;
  LookUpEntry(path, name);
  return name;
}

// The apply's plan: each file's place relative to the install folder, whether a file is there
// to be kept aside, and the folders the apply makes.
ApplyJournal PlanApply(const std::wstring& installFolder, const std::wstring& prefix,
                       const std::vector<std::wstring>& paths, const std::wstring& asideFolder) {
  ApplyJournal journal;
  std::vector<std::wstring> targets;
  for (size_t i = 0; i < paths.size(); ++i) {
    ApplyEntry entry;
    entry.target = prefix + paths[i];
    entry.aside = asideFolder + L"\\" + std::to_wstring(i);
    std::wstring nameOnDisk;
    entry.existed = LookUpEntry(installFolder + L"\\" + entry.target, nameOnDisk);
    targets.push_back(entry.target);
    // A kept file is put back under the name it has now.
    if (entry.existed) {
      const size_t slash = entry.target.rfind(L'\\');
      entry.target = entry.target.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + nameOnDisk;
    }
    journal.entries.push_back(std::move(entry));
  }
  journal.folders = MissingFolders(
      targets, [&](const std::wstring& folder) { return AttributesOf(installFolder + L"\\" + folder) != INVALID_FILE_ATTRIBUTES; });
  return journal;
}

bool SameTarget(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Adds to the plan the files of the replaced version that no new file overwrites and that are
// still there: each is kept aside like a replaced file, and nothing takes its place.
void PlanRetired(ApplyJournal& journal, const std::wstring& installFolder, const std::vector<std::wstring>& retired,
                 const std::wstring& asideFolder) {
  for (const std::wstring& path : retired) {
    if (!IsConfinedPath(path) || IsUtilityItself(path)) continue;
    // A name the plan holds already (a new file's, or one retired in other case) is the same file.
    bool planned = false;
    for (const ApplyEntry& entry : journal.entries) planned = planned || SameTarget(entry.target, path);
    if (planned) continue;
    const std::wstring target = installFolder + L"\\" + path;
    const DWORD attributes = AttributesOf(target);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    ApplyEntry entry;
    const size_t slash = path.rfind(L'\\');
    entry.target = path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + NameOnDisk(target);
    entry.aside = asideFolder + L"\\" + std::to_wstring(journal.entries.size());
    entry.existed = true;
    journal.entries.push_back(std::move(entry));
  }
}

// The move record goes with the undo: it is closed first, so that the apply folder can be
// cleared once the journal is gone.
int UndoFailedApply(const ApplyJournal& journal, const std::wstring& installFolder, const std::wstring& applyFolder,
                    UniqueHandle moveRecord) {
  moveRecord.Reset();
  if (UndoApply(journal, installFolder, applyFolder) && DeleteApplyJournal(applyFolder)) {
    ClearApplyFolder(applyFolder);
    Print(kUndoneText);
  } else {
    // The journal and the kept files stay: the next run puts back what is still missing.
    Print(kNotUndoneText);
  }
  return ResultOf(ExitCode::ApplyFailed);
}

// Keeps the file at the target aside, when the plan says one is there, and moves the checked
// copy into its place; each move is recorded before it is made.
bool InstallEntry(ApplyJournal& journal, size_t index, HANDLE moveRecord, const std::wstring& target,
                  const std::wstring& aside, CheckedFile& checked, int& moves) {
  const ApplyEntry& entry = journal.entries[index];
  const DWORD attributes = AttributesOf(target);
  if (entry.existed) {
    // Only a file is kept aside; the rename stays on the volume (no copy), and a program
    // that holds the file without sharing its deletion makes it fail.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    if (!RecordMove(moveRecord, journal, {MoveKind::Aside, index})) return false;
    if (!MoveFileExW(target.c_str(), aside.c_str(), 0)) return false;
    OnApplyMove(++moves);
  } else if (attributes != INVALID_FILE_ATTRIBUTES) {
    return false;  // something appeared there since the plan was made
  }
  if (!RecordMove(moveRecord, journal, {MoveKind::Install, index})) return false;
  if (!InstallHeld(checked, target)) return false;
  OnApplyMove(++moves);
  return true;
}

int InstallStaged(const std::wstring& installFolder, const std::wstring& targetFolder, SFileMap& files, HeldFiles& held,
                  const std::vector<std::wstring>& retired) {
  std::vector<std::wstring> paths;
  for (const auto& [path, file] : files) {
    // The running utility is never replaced: its new copy stays staged.
    if (file.state == FileState::Downloaded && !IsUtilityItself(path)) paths.push_back(path);
  }
  if (paths.empty() && retired.empty()) return 0;
  // Paths in the journal are relative to the install folder; an addon's folder lies below it.
  if (targetFolder.compare(0, installFolder.size(), installFolder) != 0 ||
      (targetFolder.size() > installFolder.size() && targetFolder[installFolder.size()] != L'\\')) {
    Print(kSecureFailedText);
    return ResultOf(ExitCode::FilesNotSecured);
  }
  std::wstring prefix = targetFolder.size() > installFolder.size() ? targetFolder.substr(installFolder.size() + 1) : L"";
  while (!prefix.empty() && prefix.back() == L'\\') prefix.pop_back();  // "\plugins\" names the folder "\plugins"
  if (!prefix.empty()) prefix += L"\\";
  std::wstring keptAs;
  switch (RecoverInterruptedApply(installFolder, &keptAs)) {
    case Recovery::Failed:
      Print(kNotUndoneText);
      return ResultOf(ExitCode::ApplyFailed);
    case Recovery::SetAside:
      Print(JournalSetAsideText(keptAs));
      break;
    case Recovery::Nothing:
    case Recovery::Restored:
      break;
  }
  const std::wstring applyFolder = ApplyFolderOf(installFolder);
  const std::wstring asideFolder = AsideFolderName();
  if (!EnsureSecureFolder(applyFolder) || !CreateSecureSubfolder(applyFolder, asideFolder)) {
    Print(kSecureFailedText);
    return ResultOf(ExitCode::FilesNotSecured);
  }
  ApplyJournal journal = PlanApply(installFolder, prefix, paths, asideFolder);
  PlanRetired(journal, installFolder, retired, asideFolder);
  journal.logged = true;
  UniqueHandle moveRecord = StartMoveRecord(applyFolder);
  if (!moveRecord || !StoreApplyJournal(applyFolder, journal)) {
    moveRecord.Reset();
    ClearApplyFolder(applyFolder);
    Print(kUndoneText);
    return ResultOf(ExitCode::ApplyFailed);
  }
  int moves = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::wstring& path = paths[i];
    Print(L"\tInstalling: " + path + L" ...", false);
    // Made from the install folder down: the folders of an addon's own place are the apply's
    // too, and go again when it fails.
    const std::wstring part = SplitPath(prefix + path).first;
    if (!part.empty()) CreateSubfolders(installFolder, part.substr(1));
    const std::wstring target = targetFolder + L"\\" + path;
    CheckedFile checked = std::move(held[path]);
    const std::wstring aside = applyFolder + L"\\" + journal.entries[i].aside;
    const bool installed = InstallEntry(journal, i, moveRecord.Get(), target, aside, checked, moves);
    checked.file.Reset();
    if (!installed) {
      Print(L" FAILED");
      return UndoFailedApply(journal, installFolder, applyFolder, std::move(moveRecord));
    }
    InheritFolderPermissions(target);
    Print(L" done");
  }
  // The replaced version's other files go last, and only aside: they come back if the apply
  // cannot be finished.
  for (size_t i = paths.size(); i < journal.entries.size(); ++i) {
    const ApplyEntry& entry = journal.entries[i];
    if (!RecordMove(moveRecord.Get(), journal, {MoveKind::Aside, i}) ||
        !MoveFileExW((installFolder + L"\\" + entry.target).c_str(), (applyFolder + L"\\" + entry.aside).c_str(), 0)) {
      return UndoFailedApply(journal, installFolder, applyFolder, std::move(moveRecord));
    }
    OnApplyMove(++moves);
  }
  // The apply is done once its journal is gone; until then the next run would undo it.
  if (!DeleteApplyJournal(applyFolder)) {
    return UndoFailedApply(journal, installFolder, applyFolder, std::move(moveRecord));
  }
  moveRecord.Reset();
  ClearApplyFolder(applyFolder);
  return static_cast<int>(paths.size());
}

}  // namespace

int DownloadFiles(const std::wstring& folder, SFileMap& files) {
  // Paths are checked where the documents are read; a list that still holds an escaping path
  // is refused whole, before anything is written.
  if (!AllConfined(files)) return ResultOf(ExitCode::BadDownload);
  Print(L"Downloading");
  int count = 0;
  for (auto& [path, file] : files) {
    if (file.state != FileState::ToDownload) continue;
    ++count;
    const std::wstring part = SplitPath(path).first;
    if (!part.empty()) CreateSubfolders(folder, part.substr(1));
    const std::wstring target = folder + L"\\" + path;
    const FileHash present = HashFile(target);
    if (NT_SUCCESS(present.status) && HexDigest(present.digest) == file.hash) {
      file.state = FileState::Downloaded;
      continue;
    }
    Print(L"\tDownloading: " + path + L" ...", false);
    // Written as it arrives and hashed on the way; the target is replaced only by a whole body
    // with the right hash. An error page, a broken transfer or a failed write is a failed
    // download, a wrong hash a bad one.
    const FileDownload result = DownloadToFile(file.url, target, file.hash);
    if (result == FileDownload::Failed) {
      Print(L" FAILED");
      return ResultOf(ExitCode::FetchFailed);
    }
    if (result == FileDownload::BadHash) {
      Print(L" BAD!!!");
      return ResultOf(ExitCode::BadDownload);
    }
    file.state = FileState::Downloaded;
    Print(L" done");
  }
  return count;
}

bool SecureFiles(const std::wstring& fromFolder, const std::wstring& secureFolder, SFileMap& files) {
  HeldFiles held;
  return SecureAndHold(fromFolder, secureFolder, files, held);
}

int ApplyFiles(const std::wstring& targetFolder, const std::wstring& fromFolder, SFileMap& files) {
  return ApplyFilesIn(targetFolder, targetFolder, fromFolder, files);
}

int ApplyFilesIn(const std::wstring& installFolder, const std::wstring& targetFolder, const std::wstring& fromFolder,
                 SFileMap& files, const std::vector<std::wstring>& retired) {
  Print(L"Applying updates");
  HeldFiles held;
  if (!StageFiles(fromFolder, files, held)) {
    Print(kSecureFailedText);
    return ResultOf(ExitCode::FilesNotSecured);
  }
  return InstallStaged(installFolder, targetFolder, files, held, retired);
}

}  // namespace freshen
