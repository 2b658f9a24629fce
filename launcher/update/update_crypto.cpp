/*
 * Computes SHA-256 digests through CNG, either piece by piece through a Sha256Stream or in one go
 * over a buffer or an open file, and checks an ECDSA P-256 signature over such a digest. A stream
 * goes Start, then any number of Add calls, then one Finish. Once `failed` is set, every later
 * step is skipped and the finish yields nothing, so callers test only the final result.
 */
#include "launcher/update/update_crypto.h"

#include <bcrypt.h>

#include <vector>

namespace launcher {

namespace {

constexpr ULONG kDigestBytes = 32;
// 64 KiB is the slice size both for hashing and for file reads, well within CNG's 32-bit lengths.
constexpr ULONG kChunk = 1 << 16;

// NTSTATUS success and informational codes are non-negative; only negative values are errors.
bool Succeeded(NTSTATUS status) { return status >= 0; }

bool FinishDigest(Sha256Stream& stream, unsigned char (&digest)[kDigestBytes]) {
  const bool done = !stream.failed && Succeeded(BCryptFinishHash(stream.hash.Get(), digest, kDigestBytes, 0));
  // The stream cannot be used again after this, whether or not finishing worked.
  stream.failed = true;  // a finished hash takes nothing more
  return done;
}

}  // namespace

void StartSha256(Sha256Stream& stream) {
  stream.failed =
      !Succeeded(BCryptOpenAlgorithmProvider(stream.algorithm.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !Succeeded(BCryptCreateHash(stream.algorithm.Get(), stream.hash.Put(), nullptr, 0, nullptr, 0, 0));
}

void AddSha256(Sha256Stream& stream, std::string_view bytes) {
  if (stream.failed) return;
  // CNG takes 32-bit lengths.
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    // The last slice is the remainder: 150000 bytes go in as 65536, 65536 and 18928.
    const ULONG part = static_cast<ULONG>(bytes.size() - at < kChunk ? bytes.size() - at : kChunk);
    if (!Succeeded(BCryptHashData(stream.hash.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                                  part, 0))) {
      stream.failed = true;
      return;
    }
  }
}

std::string FinishSha256Hex(Sha256Stream& stream) {
  unsigned char digest[kDigestBytes] = {};
  if (!FinishDigest(stream, digest)) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    // High nibble first, so the byte 0x3a becomes "3a"; 32 bytes give 64 digits.
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::string Sha256HexOf(std::string_view bytes) {
  Sha256Stream stream;
  StartSha256(stream);
  AddSha256(stream, bytes);
  return FinishSha256Hex(stream);
}

std::string Sha256HexOfFile(HANDLE file) {
  Sha256Stream stream;
  StartSha256(stream);
  std::vector<char> buffer(kChunk);
  ULONGLONG offset = 0;
  for (;;) {
    // Each read names its offset, so the file pointer of the handle does not matter.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), kChunk, &read, &at)) {
      // A synchronous read at or past the end reports ERROR_HANDLE_EOF rather than success with
      // zero bytes, so that error ends the loop normally; any other failure gives an empty digest.
      if (GetLastError() != ERROR_HANDLE_EOF) return {};
      break;
    }
    if (read == 0) break;
    AddSha256(stream, std::string_view(buffer.data(), read));
    offset += read;
  }
  return FinishSha256Hex(stream);
}

bool VerifyReleaseSignature(const unsigned char (&keyBlob)[kPublicKeyBlobSize], std::string_view data,
                            const ReleaseSignature& signature) {
  Sha256Stream stream;
  StartSha256(stream);
  AddSha256(stream, data);
  unsigned char digest[kDigestBytes] = {};
  // The signature is checked against the 32-byte SHA-256 digest of `data`, not against the raw
  // bytes.
  if (!FinishDigest(stream, digest)) return false;
  owners::UniqueAlgorithm algorithm;
  if (!Succeeded(BCryptOpenAlgorithmProvider(algorithm.Put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
  owners::UniqueCryptoKey key;
  if (!Succeeded(BCryptImportKeyPair(algorithm.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.Put(),
                                     const_cast<PUCHAR>(keyBlob), kPublicKeyBlobSize, 0))) {
    return false;
  }
  return Succeeded(BCryptVerifySignature(key.Get(), nullptr, digest, kDigestBytes,
                                         const_cast<PUCHAR>(signature.data()),
                                         static_cast<ULONG>(signature.size()), 0));
}

}  // namespace launcher
