#pragma once
// The owner of memory Windows allocates for the caller with LocalAlloc, such as the security
// descriptors of GetNamedSecurityInfoW and ConvertStringSecurityDescriptorToSecurityDescriptorW.
// The programs' own owner headers hold no such memory of this shape, so the tests keep it here.

#include <windows.h>

#include "shared/owner.h"

namespace testing_support {

struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::LocalFree(v); }
};
using UniqueLocalMemory = ::Owner<LocalMemoryTraits>;

}  // namespace testing_support
