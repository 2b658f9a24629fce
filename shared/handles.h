#pragma once
// The owner types the launcher, the setup program and their toolkit hold handles in, from the
// owner library every program shares.

#include "owners/kernel.h"
#include "owners/owner.h"

namespace shared {

using owners::Owner;

using owners::UniqueArgv;
using owners::UniqueCoTaskMemString;
using owners::UniqueFile;
using owners::UniqueFind;
using owners::UniqueHandle;
using owners::UniqueLibrary;
using owners::UniqueLocalMemory;
using owners::UniqueService;
using owners::UniqueSnapshot;
// In these programs a key is a registry key.
using UniqueKey = owners::UniqueRegistryKey;

}  // namespace shared
