#include "updater/system/run_lock.h"

#include <sddl.h>

namespace freshen {

HeldRunLock TakeRunLock(const std::wstring& name, DWORD waitMs) {
  HeldRunLock lock;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunLockDescriptor, SDDL_REVISION_1, &raw, nullptr)) {
    return lock;
  }
  const owners::UniqueLocalMemory descriptor(raw);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, raw, FALSE};
  // Made with the list, or opened with only the rights a wait and a release need. A name
  // that another program made with a list that leaves us out cannot be opened: that ends
  // the run at once instead of waiting for what can never be had.
  lock.mutex.Reset(CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
  if (!lock.mutex) return lock;
  switch (WaitForSingleObject(lock.mutex.Get(), waitMs)) {
    case WAIT_ABANDONED:  // the run before ended without letting it go (a crash, a kill)
    case WAIT_OBJECT_0:
      lock.state = RunLockState::Taken;
      break;
    case WAIT_TIMEOUT:
      lock.state = RunLockState::Busy;
      break;
    default:
      lock.state = RunLockState::Refused;
      break;
  }
  return lock;
}

}  // namespace freshen
