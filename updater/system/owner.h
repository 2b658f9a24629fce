#pragma once
// The owner types the update utility holds its handles in, from the owner library every
// program shares; the rest of the utility never releases by hand.

#include "owners/crypto.h"
#include "owners/internet.h"
#include "owners/kernel.h"
#include "owners/owner.h"

namespace freshen {

using owners::Owner;

using owners::FileHandle;
using owners::FindHandleTraits;
using owners::UniqueAlgorithm;
using owners::UniqueArgv;
using owners::UniqueEnvironment;
using owners::UniqueFind;
using owners::UniqueHandle;
using owners::UniqueHash;
using owners::UniqueInternet;
using owners::UniqueRegistryKey;
// In the utility a key is a signature key; it holds no registry key under that name.
using UniqueKey = owners::UniqueCryptoKey;

}  // namespace freshen
