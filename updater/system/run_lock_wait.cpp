// Kept alone in its own file: a test build that defines RunLockWaitMs itself links its own
// instead of this one.
#include "updater/system/run_lock.h"

namespace freshen {

DWORD RunLockWaitMs() { return kRunLockWaitMs; }

}  // namespace freshen
