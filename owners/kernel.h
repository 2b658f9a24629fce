#pragma once
// Owners of the kernel32 and advapi32 handle kinds and of the memory Windows allocates for the
// caller: what every program holds.

#include <windows.h>
#include <objbase.h>

#include "owners/owner.h"

namespace owners {

struct KernelHandleTraits {  // processes, threads, mutexes, events, native files: invalid is null
  using Value = HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::CloseHandle(v); }
};
struct FileHandleTraits {  // CreateFileW: invalid is INVALID_HANDLE_VALUE
  using Value = HANDLE;
  static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) noexcept { ::CloseHandle(v); }
};
struct FindHandleTraits {  // FindFirstFileW
  using Value = HANDLE;
  static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) noexcept { ::FindClose(v); }
};
struct SnapshotHandleTraits {  // CreateToolhelp32Snapshot
  using Value = HANDLE;
  static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) noexcept { ::CloseHandle(v); }
};
struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::RegCloseKey(v); }
};
struct ServiceHandleTraits {  // OpenSCManagerW, OpenServiceW
  using Value = SC_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::CloseServiceHandle(v); }
};
struct LibraryTraits {
  using Value = HMODULE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::FreeLibrary(v); }
};
// LocalAlloc blocks handed to the caller: CommandLineToArgvW's array with its texts, the
// security descriptors of GetNamedSecurityInfoW and its kin.
template <typename Pointer>
struct LocalMemoryTraits {
  using Value = Pointer;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::LocalFree(v); }
};
struct CoTaskMemTraits {  // strings the shell allocates for the caller
  using Value = wchar_t*;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::CoTaskMemFree(v); }
};
struct EnvironmentTraits {  // GetEnvironmentStringsW
  using Value = wchar_t*;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::FreeEnvironmentStringsW(v); }
};

using UniqueHandle = Owner<KernelHandleTraits>;
using UniqueFile = Owner<FileHandleTraits>;
using UniqueFind = Owner<FindHandleTraits>;
using UniqueSnapshot = Owner<SnapshotHandleTraits>;
using UniqueRegistryKey = Owner<RegistryKeyTraits>;
using UniqueService = Owner<ServiceHandleTraits>;
using UniqueLibrary = Owner<LibraryTraits>;
using UniqueArgv = Owner<LocalMemoryTraits<wchar_t**>>;
using UniqueLocalMemory = Owner<LocalMemoryTraits<HLOCAL>>;
using UniqueCoTaskMemString = Owner<CoTaskMemTraits>;
using UniqueEnvironment = Owner<EnvironmentTraits>;

// CreateFileW and its kin fail with INVALID_HANDLE_VALUE, not null: their result as a kernel
// handle owner, empty on failure.
inline UniqueHandle FileHandle(HANDLE handle) noexcept {
  return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace owners
