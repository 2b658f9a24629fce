#include "updater/staging/checked_file.h"

#include <ntstatus.h>

#include <memory>
#include <new>
#include <string>

namespace freshen {
namespace {

// A checked file is copied out to another volume in blocks of this size, as files are hashed:
// large enough that the system calls cost little, small enough to stay in the processor's cache.
constexpr DWORD kCopyBlock = 64 * 1024;

DWORD ErrorOf(NTSTATUS status) {
  const DWORD error = RtlNtStatusToDosError(status);
  return error != 0 ? error : ERROR_READ_FAULT;
}

// A new file at the path, made for the copy: never an existing one, never through a link.
UniqueHandle CreateCopyFile(const std::wstring& copy, DWORD& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const HANDLE handle = CreateFileW(copy.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      error = 0;
      return UniqueHandle(handle);
    }
    error = GetLastError();
    if (attempt > 0 || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) break;
    // An earlier copy goes. Anything else there (a folder, a link or junction) stays, and the
    // copy cannot be made: it is neither written through nor deleted.
    const DWORD attributes = GetFileAttributesW(copy.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      error = ERROR_CANT_ACCESS_FILE;
      break;
    }
    if (!DeleteFileW(copy.c_str())) {
      error = GetLastError();
      break;
    }
  }
  return UniqueHandle();
}

}  // namespace

CheckedFile OpenCheckedFile(const std::wstring& path) {
  CheckedFile checked;
  // The path's own attributes too: under Wine only they show a Unix symbolic link.
  const DWORD pathAttributes = GetFileAttributesW(path.c_str());
  if (pathAttributes != INVALID_FILE_ATTRIBUTES &&
      (pathAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    checked.error = ERROR_CANT_ACCESS_FILE;
    return checked;
  }
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    checked.error = GetLastError();
    return checked;
  }
  UniqueHandle file(handle);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.Get(), &info)) {
    checked.error = GetLastError();
    return checked;
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    checked.error = ERROR_CANT_ACCESS_FILE;
    return checked;
  }
  const NTSTATUS status = HashOpenFile(file.Get(), checked.digest);
  if (!NT_SUCCESS(status)) {
    checked.digest.clear();
    checked.error = ErrorOf(status);
    return checked;
  }
  checked.file = std::move(file);
  return checked;
}

CheckedFile CopyToCheckedFile(const std::wstring& source, const std::wstring& copy, FileHasher& hasher) {
  CheckedFile checked;
  const HANDLE raw = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    checked.error = GetLastError();
    return checked;
  }
  const UniqueHandle from(raw);
  checked.file = CreateCopyFile(copy, checked.error);
  if (!checked.file) return checked;
  const NTSTATUS status = hasher.CopyOpen(from.Get(), checked.file.Get(), checked.digest);
  if (!NT_SUCCESS(status)) {
    checked.error = ErrorOf(status);
    checked.digest.clear();
    DeleteCheckedFile(checked);
    checked.file.Reset();
  }
  return checked;
}

CheckedFile CopyToCheckedFile(const std::wstring& source, const std::wstring& copy) {
  FileHasher hasher;
  return CopyToCheckedFile(source, copy, hasher);
}

bool MoveCheckedFile(CheckedFile& checked, const std::wstring& target) {
  return checked.file && RenameByHandle(checked.file.Get(), target, true);
}

bool CopyCheckedFileTo(CheckedFile& checked, const std::wstring& target) {
  if (!checked.file) return false;
  // A name of this process beside the target: on the same volume, so the rename is one step.
  const std::wstring beside = target + L".freshen-" + std::to_wstring(GetCurrentProcessId());
  const UniqueHandle out = FileHandle(CreateFileW(beside.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!out) return false;
  bool copied = false;
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kCopyBlock]);
  LARGE_INTEGER start = {};
  if (block && SetFilePointerEx(checked.file.Get(), start, nullptr, FILE_BEGIN)) {
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(checked.file.Get(), block.get(), kCopyBlock, &read, nullptr)) break;
      if (read == 0) {
        copied = FlushFileBuffers(out.Get()) != FALSE;
        break;
      }
      DWORD written = 0;
      if (!WriteFile(out.Get(), block.get(), read, &written, nullptr) || written != read) break;
    }
  }
  if (copied && RenameByHandle(out.Get(), target, true)) return true;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  SetFileInformationByHandle(out.Get(), FileDispositionInfo, &disposition, sizeof disposition);
  return false;
}

bool DeleteCheckedFile(CheckedFile& checked) {
  if (!checked.file) return false;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(checked.file.Get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

bool RenameByHandle(HANDLE entry, const std::wstring& target, bool replace) {
  // The rename takes the target's native path ("\??\" and the path); FILE_RENAME_INFO ends in
  // the name, so the record is allocated with room for it and a NUL.
  const std::wstring native = L"\\??\\" + target;
  const size_t bytes = sizeof(FILE_RENAME_INFO) + (native.size() + 1) * sizeof(wchar_t);
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bytes]());
  if (!buffer) return false;
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(native.size() * sizeof(wchar_t));
  native.copy(rename->FileName, native.size());
  return SetFileInformationByHandle(entry, FileRenameInfo, rename, static_cast<DWORD>(bytes)) != FALSE;
}

}  // namespace freshen
