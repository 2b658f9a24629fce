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
// it and hold it, and so keep every update from running.
inline constexpr wchar_t kRunLockDescriptor[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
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
  Refused,    // the lock could not be made or opened (another program's object of that name)
};

// The lock, held until this goes.
struct HeldRunLock {
  UniqueHandle mutex;
  RunLockState state = RunLockState::Refused;

  HeldRunLock() = default;
  HeldRunLock(HeldRunLock&& other) noexcept
      : mutex(std::move(other.mutex)), state(other.state) {
    other.state = RunLockState::Refused;  // the lock goes with the handle
  }
  HeldRunLock(const HeldRunLock&) = delete;
  HeldRunLock& operator=(const HeldRunLock&) = delete;
  ~HeldRunLock() {
    if (state == RunLockState::Taken) ReleaseMutex(mutex.Get());
  }
};

// Waits up to waitMs for the lock. A lock whose holder ended without letting it go is taken:
// what that run left unfinished is undone by the recovery that follows.
HeldRunLock TakeRunLock(const std::wstring& name, DWORD waitMs);

}  // namespace freshen
