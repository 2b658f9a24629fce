#pragma once
// One run at a time: the machine-wide lock that every run holds while it reads or changes the
// platform's folder. Two runs at once would undo each other's apply (a scan "restoring" an
// apply that is still moving files) and leave a platform of old, new and missing files.

#include <windows.h>

#include <string>
#include <utility>

#include "updater/system/owner.h"

namespace freshen {

// The lock's name: in the global namespace, so that runs in every session of the machine
// share it.
inline constexpr wchar_t kRunLockName[] = L"Global\\Freshen.Platform";
// Only SYSTEM and the Administrators may open the lock: anybody who can open it can also take
// it and hold it, and so keep every update from running. Owned by the Administrators: nobody
// else can give an object that owner, so the owner tells the lock from an object of that name
// that somebody else made.
inline constexpr wchar_t kRunLockDescriptor[] = L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The lock file, in the Windows folder, which only SYSTEM and the Administrators can add to:
// its name is no use to anybody else. Made with the same protected list, so that nobody else
// can open it either (an ordinary user who could read it could hold it).
inline constexpr wchar_t kRunLockFileName[] = L"Freshen.Platform.lock";
inline constexpr wchar_t kRunLockFileDescriptor[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";
// How often a run looks again at a lock file held by another run.
inline constexpr DWORD kRunLockFilePollMs = 100;
// How long a run waits for another run to end. An apply downloads and installs a whole
// release while it holds the lock; a run that still finds it held after this ends without
// touching the platform.
inline constexpr DWORD kRunLockWaitMs = 10 * 60 * 1000;

// The wait of this program: kRunLockWaitMs. Alone in its own file, so that a test build can
// link a shorter one.
DWORD RunLockWaitMs();

enum class RunLockState {
  Taken,      // this run holds the lock
  Busy,       // another run held it for the whole wait
  Refused,    // the lock file could not be made or opened
};

// The lock, held until this goes: the lock file always, and the named mutex when it is the
// lock's own.
struct HeldRunLock {
  UniqueHandle mutex;
  bool mutexHeld = false;  // this run owns the mutex and lets it go at the end
  UniqueHandle file;
  RunLockState state = RunLockState::Refused;

  HeldRunLock() = default;
  HeldRunLock(HeldRunLock&& other) noexcept
      : mutex(std::move(other.mutex)), mutexHeld(other.mutexHeld), file(std::move(other.file)), state(other.state) {
    other.mutexHeld = false;  // the lock goes with the handles
    other.state = RunLockState::Refused;
  }
  HeldRunLock(const HeldRunLock&) = delete;
  HeldRunLock& operator=(const HeldRunLock&) = delete;
  ~HeldRunLock() {
    if (mutexHeld) ReleaseMutex(mutex.Get());
  }
};

// The lock file of this machine: kRunLockFileName in the Windows folder.
std::wstring RunLockFilePath();

// Waits up to waitMs for the lock: the mutex of that name, then the lock file. A lock whose
// holder ended without letting it go is taken: what that run left unfinished is undone by the
// recovery that follows.
HeldRunLock TakeRunLock(const std::wstring& name, const std::wstring& lockFile, DWORD waitMs);

}  // namespace freshen
