#include "updater/system/native_file.h"

#include <ntstatus.h>

namespace freshen {

NTSTATUS OpenNativeFile(const std::wstring& path, ACCESS_MASK access, ULONG share, ULONG disposition,
                        UniqueHandle& file) {
  std::wstring native = L"\\??\\" + path;
  if (native.size() + 1 > kNativePathBuffer) return STATUS_NAME_TOO_LONG;
  UNICODE_STRING name;
  name.Buffer = native.data();
  // Lengths are in bytes. The maximum also counts the NUL that std::wstring keeps after its
  // characters.
  name.Length = static_cast<USHORT>(native.size() * sizeof(wchar_t));
  name.MaximumLength = static_cast<USHORT>(name.Length + sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK io = {};
  return NtCreateFile(file.Put(), access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                      FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr, 0);
}

std::optional<std::string> LoadFile(const std::wstring& path, size_t limit) {
  UniqueHandle file;
  if (!NT_SUCCESS(OpenNativeFile(path, GENERIC_READ | SYNCHRONIZE, FILE_SHARE_READ, FILE_OPEN, file))) return std::nullopt;
  FILE_STANDARD_INFORMATION info = {};
  IO_STATUS_BLOCK io = {};
  if (!NT_SUCCESS(NtQueryInformationFile(file.Get(), &io, &info, sizeof info, FileStandardInformation))) return std::nullopt;
  // The size is checked against the limit before any buffer is allocated.
  if (info.EndOfFile.QuadPart < 0 || static_cast<unsigned long long>(info.EndOfFile.QuadPart) > limit) return std::nullopt;
  std::string bytes(static_cast<size_t>(info.EndOfFile.QuadPart), '\0');
  if (bytes.empty()) return bytes;
  io = {};
  const NTSTATUS status = NtReadFile(file.Get(), nullptr, nullptr, nullptr, &io, bytes.data(),
                                     static_cast<ULONG>(bytes.size()), nullptr, nullptr);
  if (!NT_SUCCESS(status)) return std::nullopt;
  // The string is cut to the number of bytes the read reported.
  bytes.resize(io.Information);
  return bytes;
}

NTSTATUS StoreFile(const std::wstring& path, const std::string& bytes) {
  UniqueHandle file;
  // Share mode 0 keeps other opens out while the file is written. FILE_OVERWRITE_IF creates the
  // file or empties it, so empty bytes leave an empty file.
  NTSTATUS status = OpenNativeFile(path, GENERIC_WRITE | SYNCHRONIZE, 0, FILE_OVERWRITE_IF, file);
  if (!NT_SUCCESS(status) || bytes.empty()) return status;
  if (bytes.size() > 0xFFFFFFFFu) return STATUS_INVALID_PARAMETER;
  IO_STATUS_BLOCK io = {};
  status = NtWriteFile(file.Get(), nullptr, nullptr, nullptr, &io, const_cast<char*>(bytes.data()),
                       static_cast<ULONG>(bytes.size()), nullptr, nullptr);
  // A write that took fewer bytes than it was given reports STATUS_DISK_FULL.
  if (NT_SUCCESS(status) && io.Information != bytes.size()) return STATUS_DISK_FULL;
  return status;
}

}  // namespace freshen
