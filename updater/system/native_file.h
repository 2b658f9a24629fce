#pragma once
// Whole-file reading and writing through the native file interface, as the rest of the
// utility reads its documents and signature files and writes downloads.

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string>

#include "updater/system/owner.h"

// Not declared by the compiler's winternl.h; exported by ntdll.
extern "C" {
NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext, PIO_STATUS_BLOCK io,
                          PVOID buffer, ULONG length, PLARGE_INTEGER offset, PULONG key);
NTSTATUS NTAPI NtWriteFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext, PIO_STATUS_BLOCK io,
                           PVOID buffer, ULONG length, PLARGE_INTEGER offset, PULONG key);
}

namespace freshen {

// Limits of LoadFile for the kinds of file the utility reads.
inline constexpr size_t kDocumentLimit = 1048576;   // update.json, addons.json, addon records
inline constexpr size_t kSignatureLimit = 131072;   // detached signature files

// The native path text ("\??\" and the path) must fit this buffer with its NUL, so paths of
// up to 255 characters can be opened; a longer path is refused, never cut.
inline constexpr size_t kNativePathBuffer = 260;

// Opens a file through NtCreateFile; the status tells why it failed.
NTSTATUS OpenNativeFile(const std::wstring& path, ACCESS_MASK access, ULONG share, ULONG disposition,
                        UniqueHandle& file);

// The whole file (a std::string holds its size and keeps a NUL after the bytes), or nothing when
// it is missing, unreadable or larger than the limit.
std::optional<std::string> LoadFile(const std::wstring& path, size_t limit);
// Creates or overwrites the file with the bytes; the folder must exist.
NTSTATUS StoreFile(const std::wstring& path, const std::string& bytes);

}  // namespace freshen
