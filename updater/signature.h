#pragma once
// Signature checks with the public key built into the utility (ECDSA P-256 through CNG).

#include <optional>
#include <string>

#include "updater/hash.h"
#include "updater/records.h"

namespace freshen {

// True when the 64-byte signature (r then s) is valid for the digest under the built-in key.
bool VerifySignature(const Digest& digest, const std::string& signature);
bool VerifySignature(const Digest& digest, const std::string& signature, const unsigned char (&publicKeyBlob)[72]);

// The bytes a file list's signature covers: every "path:hash" line once, in code-unit order,
// each as UTF-8 followed by a line feed.
std::string FileListSignedData(const SFileMap& files);
// Base64 with padding; nothing for an empty text, a length that is no multiple of 4, or a
// character outside the alphabet.
std::optional<std::string> DecodeBase64(const std::wstring& text);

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
