#pragma once
// Owner types for the kernel and advapi32 handle kinds used by the launcher and the setup
// program.

#include <windows.h>
#include <objbase.h>

#include "shared/owner.h"

struct KernelHandleTraits {  // processes, threads, mutexes, events: invalid is null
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
struct RegKeyTraits {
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
struct CoTaskMemTraits {  // strings the shell allocates for the caller
  using Value = wchar_t*;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::CoTaskMemFree(v); }
};

using UniqueHandle = Owner<KernelHandleTraits>;
using UniqueFile = Owner<FileHandleTraits>;
using UniqueFind = Owner<FindHandleTraits>;
using UniqueSnapshot = Owner<SnapshotHandleTraits>;
using UniqueKey = Owner<RegKeyTraits>;
using UniqueService = Owner<ServiceHandleTraits>;
using UniqueLibrary = Owner<LibraryTraits>;
using UniqueCoTaskMemString = Owner<CoTaskMemTraits>;
