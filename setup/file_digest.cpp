#include "setup/file_digest.h"

#include <wincrypt.h>

#include <vector>

#include "owners/crypto_api.h"

namespace setup {

namespace {

constexpr DWORD kChunk = 1 << 20;
constexpr DWORD kDigestBytes = 32;

// Feeds the hash by `add`, which returns false on a failure and sets `more` false at the end.
template <typename Add>
std::string HashHex(Add add) {
  owners::UniqueCryptoProvider provider;
  if (!CryptAcquireContextW(provider.Put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return {};
  owners::UniqueCryptoHash hash;
  if (!CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, hash.Put())) return {};
  if (!add(hash.Get())) return {};
  BYTE digest[kDigestBytes] = {};
  DWORD length = sizeof digest;
  if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &length, 0) || length != kDigestBytes) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (BYTE b : digest) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  return HashHex([&](HCRYPTHASH hash) {
    // CryptHashData takes 32-bit lengths.
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      const DWORD part = static_cast<DWORD>(bytes.size() - at < kChunk ? bytes.size() - at : kChunk);
      if (!CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data() + at), part, 0)) return false;
    }
    return true;
  });
}

std::string Sha256HexOfFile(HANDLE file) {
  return HashHex([&](HCRYPTHASH hash) {
    std::vector<BYTE> buffer(kChunk);
    ULONGLONG offset = 0;
    for (;;) {
      // Each read names its offset, so what others did with the file pointer does not matter.
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD read = 0;
      if (!ReadFile(file, buffer.data(), kChunk, &read, &at)) return GetLastError() == ERROR_HANDLE_EOF;
      if (read == 0) return true;
      if (!CryptHashData(hash, buffer.data(), read, 0)) return false;
      offset += read;
    }
  });
}

}  // namespace setup
