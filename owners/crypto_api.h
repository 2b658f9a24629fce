#pragma once
// Owners of the CryptoAPI handle kinds (advapi32): providers and hashes. The setup program
// hashes through these because advapi32 is a library Windows always loads from its own folder.

#include <windows.h>
#include <wincrypt.h>

#include "owners/owner.h"

namespace owners {

struct CryptoProviderTraits {  // CryptAcquireContextW
  using Value = HCRYPTPROV;
  static Value Invalid() noexcept { return 0; }
  static void Close(Value v) noexcept { ::CryptReleaseContext(v, 0); }
};
struct CryptoHashTraits {  // CryptCreateHash
  using Value = HCRYPTHASH;
  static Value Invalid() noexcept { return 0; }
  static void Close(Value v) noexcept { ::CryptDestroyHash(v); }
};

using UniqueCryptoProvider = Owner<CryptoProviderTraits>;
using UniqueCryptoHash = Owner<CryptoHashTraits>;

}  // namespace owners
