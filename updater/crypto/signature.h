#pragma once
// Signature checks with the public key built into the utility (ECDSA P-256 through CNG).

#include <optional>
#include <string>

#include "updater/crypto/hash.h"
#include "updater/documents/release_records.h"

namespace freshen {

// True when the 64-byte signature (r then s) is valid for the digest under the built-in key.
bool VerifySignature(const Digest& digest, const std::string& signature);
bool VerifySignature(const Digest& digest, const std::string& signature, const unsigned char (&publicKeyBlob)[72]);

// True when a file's line "path:hash" says exactly one thing, so that no other list can be
// signed by the same bytes: a hash of exactly 64 hexadecimal characters (a line feed or ":"
// there would make one line read as two), a path that is not empty, holds no control
// character and no ":", and is well-formed UTF-16 (an unpaired surrogate would be converted to
// U+FFFD like any other, so two paths would sign the same). An upper-case hash passes here
// and never matches a file.
bool IsSignableFile(const SFile& file);
bool IsWellFormedUtf16(const std::wstring& text);

// The bytes a file list's signature covers: every "path:hash" line once, in code-unit order,
// each as UTF-8 followed by a line feed.
std::string FileListSignedData(const SFileMap& files);
// Base64 with padding; nothing for an empty text, a length that is no multiple of 4, or a
// character outside the alphabet.
std::optional<std::string> DecodeBase64(const std::wstring& text);

// False also when a file of the list is not signable (IsSignableFile).
bool VerifyFilesSignature(const SFileMap& files, const std::wstring& signature);
// For a release or an addon: true when its signature is valid for its file list.
template <typename Record>
bool VerifyFilesSignature(const Record& record) {
  return VerifyFilesSignature(record.files, record.signature);
}

// True when the detached signature file (default: the file's path and ".sig") is valid for
// the file's contents.
bool VerifyFileSignature(const std::wstring& file, const std::wstring& signatureFile = {});

}  // namespace freshen
