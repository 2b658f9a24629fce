#pragma once
// SHA-256 and the ECDSA P-256 check of the release document, through the system's CNG.

#include <windows.h>

#include <string>
#include <string_view>

#include "launcher/update/release_document.h"
#include "owners/crypto.h"

namespace launcher {

// A P-256 public key as CNG imports it: "ECS1", the length 32, X, Y.
inline constexpr size_t kPublicKeyBlobSize = 72;

// A running SHA-256 over bytes given piece by piece.
struct Sha256Stream {
  owners::UniqueAlgorithm algorithm;
  owners::UniqueHash hash;
  bool failed = false;
};
// Starts the hash; `failed` is set when CNG could not.
void StartSha256(Sha256Stream& stream);
void AddSha256(Sha256Stream& stream, std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits; empty when anything failed.
std::string FinishSha256Hex(Sha256Stream& stream);
std::string Sha256HexOf(std::string_view bytes);
// The digest of everything in the open file, read from its start through `file`.
std::string Sha256HexOfFile(HANDLE file);

// Whether `signature` is valid for `data` under the public key `keyBlob`.
bool VerifyReleaseSignature(const unsigned char (&keyBlob)[kPublicKeyBlobSize], std::string_view data,
                            const ReleaseSignature& signature);

}  // namespace launcher
