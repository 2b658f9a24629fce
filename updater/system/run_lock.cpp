#include "updater/system/run_lock.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <iterator>

namespace freshen {
namespace {

// Why two locks. Anybody may create an object in the global namespace, no privilege needed:
// a user who makes "Global\Freshen.Platform" first, and holds it or gives it a list that
// shuts everybody out, would stop every update if the mutex were the lock. So the mutex is
// only used when it is the lock's own (owned by SYSTEM or the Administrators, which nobody
// else can make an owner), and then only as the place where runs wait their turn: it wakes
// the next run as soon as the last one ends. What keeps runs apart is the lock file in the
// Windows folder, held with no sharing by every run, whatever it found at the mutex's name:
// a run that finds the name squatted and one that finds the lock's own mutex (because the
// squatter let the name go in the meantime) still meet there.

bool IsTrustedOwner(PSID sid) {
  return sid && IsValidSid(sid) && (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
}

// The name the object manager gives "Global\" names.
constexpr wchar_t kGlobalPrefix[] = L"Global\\";
constexpr wchar_t kGlobalFolder[] = L"\\BaseNamedObjects\\";

// What NtQueryObject gives for its name class: the counted name, its text behind it.
struct ObjectNameRecord {
  UNICODE_STRING name;
};
constexpr OBJECT_INFORMATION_CLASS kObjectNameInformation = static_cast<OBJECT_INFORMATION_CLASS>(1);

// True when the object is the one at the name itself. Anybody may also put a symbolic link in
// the global namespace: one at the lock's name that leads to a mutex of another program, owned
// by SYSTEM or the Administrators and held for good, would pass the owner check and keep every
// run waiting. An object reached through a link has its own name, not the one asked for.
bool HasTheNameAskedFor(HANDLE object, const std::wstring& name) {
  if (name.compare(0, std::size(kGlobalPrefix) - 1, kGlobalPrefix) != 0) return false;
  const std::wstring expected = kGlobalFolder + name.substr(std::size(kGlobalPrefix) - 1);
  alignas(ObjectNameRecord) unsigned char buffer[1024] = {};
  ULONG length = 0;
  if (!NT_SUCCESS(NtQueryObject(object, kObjectNameInformation, buffer, sizeof buffer - sizeof(wchar_t), &length))) {
    return false;
  }
  const UNICODE_STRING& found = reinterpret_cast<const ObjectNameRecord*>(buffer)->name;
  if (!found.Buffer) return false;
  return CompareStringOrdinal(found.Buffer, found.Length / sizeof(wchar_t), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The mutex of that name when it is the lock's own; empty when the name is somebody else's
// (an object owned by anybody else, one the run may not open, one of another kind, one reached
// through a link).
UniqueHandle OpenOwnMutex(const std::wstring& name) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunLockDescriptor, SDDL_REVISION_1, &raw, nullptr)) {
    return {};
  }
  const owners::UniqueLocalMemory descriptor(raw);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, raw, FALSE};
  // Made with the list, or opened with only the rights a wait, a release and a look at its
  // owner need.
  UniqueHandle mutex(CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL));
  if (!mutex) return {};
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR found = nullptr;
  if (GetSecurityInfo(mutex.Get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &found) != ERROR_SUCCESS) {
    return {};
  }
  const owners::UniqueLocalMemory foundDescriptor(found);
  if (!IsTrustedOwner(owner) || !HasTheNameAskedFor(mutex.Get(), name)) return {};
  return mutex;
}

// Opens the lock file with no sharing, looking again while another run holds it, until the
// deadline. A link at its name is opened as the link, never followed.
RunLockState TakeLockFile(const std::wstring& path, ULONGLONG deadline, UniqueHandle& file) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunLockFileDescriptor, SDDL_REVISION_1, &raw, nullptr)) {
    return RunLockState::Refused;
  }
  const owners::UniqueLocalMemory descriptor(raw);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, raw, FALSE};
  for (;;) {
    file = FileHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, &attributes, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) return RunLockState::Taken;
    if (GetLastError() != ERROR_SHARING_VIOLATION) return RunLockState::Refused;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return RunLockState::Busy;
    Sleep(static_cast<DWORD>(deadline - now < kRunLockFilePollMs ? deadline - now : kRunLockFilePollMs));
  }
}

}  // namespace

std::wstring RunLockFilePath() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(path, length) + L"\\" + kRunLockFileName;
}

HeldRunLock TakeRunLock(const std::wstring& name, const std::wstring& lockFile, DWORD waitMs) {
  HeldRunLock lock;
  if (lockFile.empty()) return lock;
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  lock.mutex = OpenOwnMutex(name);
  if (lock.mutex) {
    switch (WaitForSingleObject(lock.mutex.Get(), waitMs)) {
      case WAIT_ABANDONED:  // the run before ended without letting it go (a crash, a kill)
      case WAIT_OBJECT_0:
        lock.mutexHeld = true;
        break;
      case WAIT_TIMEOUT:
        lock.state = RunLockState::Busy;
        return lock;
      default:
        // Nothing to wait on: the lock file alone keeps the runs apart.
        lock.mutex.Reset();
        break;
    }
  }
  lock.state = TakeLockFile(lockFile, deadline, lock.file);
  return lock;
}

}  // namespace freshen
