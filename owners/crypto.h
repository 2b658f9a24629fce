/*
 * Each traits struct gives Owner a BCrypt handle type, null as its empty value and the call that
 * frees that kind. The resulting move-only owners free a handle once, when it is reset or the
 * owner is destroyed.
 */
#pragma once
// Owners of the CNG handle kinds: algorithm providers, hashes and keys.

#include <windows.h>
#include <bcrypt.h>

#include "owners/owner.h"

namespace owners {

struct AlgorithmTraits {  // BCryptOpenAlgorithmProvider
  using Value = BCRYPT_ALG_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::BCryptCloseAlgorithmProvider(v, 0); }
};
struct HashTraits {  // BCryptCreateHash
  using Value = BCRYPT_HASH_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::BCryptDestroyHash(v); }
};
struct CryptoKeyTraits {  // BCryptImportKeyPair
  using Value = BCRYPT_KEY_HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::BCryptDestroyKey(v); }
};

using UniqueAlgorithm = Owner<AlgorithmTraits>;
using UniqueHash = Owner<HashTraits>;
using UniqueCryptoKey = Owner<CryptoKeyTraits>;

}  // namespace owners
