#include "setup/held_file.h"

#include <sddl.h>
#include <shlobj.h>

#include "setup/file_digest.h"
#include "shared/fresh_folder.h"
#include "shared/held_paths.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/text.h"

using namespace shared;

namespace setup {

namespace {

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

bool WriteAll(HANDLE to, std::string_view bytes) {
  constexpr size_t kChunk = 1 << 20;
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    const DWORD part = static_cast<DWORD>(bytes.size() - at < kChunk ? bytes.size() - at : kChunk);
    DWORD written = 0;
    if (!WriteFile(to, bytes.data() + at, part, &written, nullptr) || written != part) return false;
  }
  return true;
}

constexpr int kMakeAttempts = 4;
constexpr DWORD kStartedProgramIdleMs = 60000;

// One folder with the file in it, held and checked; false (and nothing of ours left) otherwise.
bool TryMakeHeldFile(const std::wstring& parent, const std::wstring& stem, const std::wstring& name,
                     SECURITY_ATTRIBUTES* security, std::string_view bytes, const std::string& sha256Hex,
                     HeldFile* file) {
  HeldFile made;
  made.folder = CreateFreshFolder(parent, stem, security);
  if (made.folder.empty()) return false;
  made.heldFolder = HoldFolder(made.folder);
  made.path = JoinPath(made.folder, name);
  if (made.heldFolder) made.held = WriteHeldBytes(bytes, made.path);
  // The digest is taken from what the held handle reads: the bytes that will run.
  if (made.held && Sha256HexOfFile(made.held.Get()) == sha256Hex) {
    *file = std::move(made);
    return true;
  }
  if (made.held) {
    RemoveHeldFileNow(made);
  } else {
    made.heldFolder.Reset();
    RemoveDirectoryW(made.folder.c_str());  // empty unless what is in it is not ours
  }
  return false;
}

}  // namespace

std::wstring ProtectedTempFolder() { return JoinPath(KnownFolder(FOLDERID_Windows), L"Temp"); }

UniqueFile WriteHeldBytes(std::string_view bytes, const std::wstring& target) {
  FileId written;
  {
    // CREATE_NEW fails on anything of that name, a link included (which is not followed).
    UniqueFile to(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!to) return {};
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!WriteAll(to.Get(), bytes) || !ReadFileId(to.Get(), &written, &info)) {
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

bool ReadHeldSource(const std::wstring& source, std::string* bytes) {
  UniqueFile from(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size = {};
  if (!from || !GetFileSizeEx(from.Get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t at = 0;
  while (at < bytes->size()) {
    DWORD read = 0;
    if (!ReadFile(from.Get(), bytes->data() + at, static_cast<DWORD>(bytes->size() - at), &read, nullptr)) return false;
    if (read == 0) break;
    at += read;
  }
  return at == bytes->size();
}

UniqueFile WriteHeldCopy(const std::wstring& source, const std::wstring& target) {
  std::string bytes;
  if (!ReadHeldSource(source, &bytes)) return {};
  return WriteHeldBytes(bytes, target);
}

bool MakeHeldFile(const std::wstring& parent, const std::wstring& stem, const std::wstring& name, bool locked,
                  std::string_view bytes, const std::string& sha256Hex, HeldFile* file) {
  UniqueLocalMemory descriptor;
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  if (locked) {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockedFolderSecurity, SDDL_REVISION_1, &made, nullptr)) {
      return false;
    }
    descriptor.Reset(made);
    security.lpSecurityDescriptor = made;
  }
  // Between the writing handle's close and the held handle's open, only who may change the
  // folder could touch the file: where access lists hold, SYSTEM and Administrators alone.
  // Where they do not (as under Wine), a program that renamed, replaced or wrote the file just
  // then is caught by the checks, and the file is made afresh in a new folder.
  for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
    if (TryMakeHeldFile(parent, stem, name, locked ? &security : nullptr, bytes, sha256Hex, file)) return true;
  }
  return false;
}

bool StartHeldFile(const HeldFile& file, const std::wstring& arguments, bool wait, DWORD timeoutMs, DWORD* exitCode) {
  std::wstring commandLine = Quote(file.path);
  if (!arguments.empty()) commandLine += L" " + arguments;
  wchar_t system[MAX_PATH] = {};
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::wstring mutableLine = commandLine;  // CreateProcessW may write into it
  if (!CreateProcessW(file.path.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      systemLength > 0 && systemLength < MAX_PATH ? system : nullptr, &startup, &info)) {
    WriteLog(L"could not start " + commandLine + L" (error " + std::to_wstring(GetLastError()) + L")");
    return false;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // Where renaming through a handle without delete access is let through (as under Wine), the
  // held file or its folder could have been moved away and another put at the path: what was
  // started must be what is held.
  if (!NamesHeld(file.path, file.held.Get(), 0) || !NamesHeld(file.folder, file.heldFolder.Get(), FILE_FLAG_BACKUP_SEMANTICS)) {
    TerminateProcess(process.Get(), 1);
    WriteLog(L"could not start " + commandLine + L" (it was moved away)");
    return false;
  }
  ResumeThread(thread.Get());
  if (!wait) {
    // The caller lets go of the file once this returns: the started setup takes hold of its own
    // file first thing, well before its first window, so it is held all along.
    WaitForInputIdle(process.Get(), kStartedProgramIdleMs);
    return true;
  }
  const bool ended = WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0;
  if (exitCode) {
    *exitCode = 0;
    GetExitCodeProcess(process.Get(), exitCode);
  }
  return ended;
}

void RemoveHeldFileAtRestart(const std::wstring& folder, const std::wstring& path) {
  // Only an elevated process may schedule this; otherwise the file stays.
  MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void RemoveHeldFileNow(HeldFile& file) {
  file.held.Reset();
  file.heldFolder.Reset();
  if (DeleteFileW(file.path.c_str()) && RemoveDirectoryW(file.folder.c_str())) return;
  RemoveHeldFileAtRestart(file.folder, file.path);
}

}  // namespace setup
