/*
 * Checks ECDSA P-256 signatures with CNG against a public key built into the program, either for
 * one file, whose digest is checked against a signature file beside it, or for a whole file list.
 * For a list, each entry must first be signable, the signature text is decoded from base64, and
 * the entries become sorted "path:hash" lines whose SHA-256 digest is what is verified.
 */
#include "updater/crypto/signature.h"

#include <set>

#include "freshen_public_key.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"

namespace freshen {

bool VerifySignature(const Digest& digest, const std::string& signature, const unsigned char (&publicKeyBlob)[72]) {
  UniqueAlgorithm provider;
  // The digest is verified as given, never hashed again; any CNG failure, a key that will not
  // import among them, counts as a bad signature.
  if (!NT_SUCCESS(BCryptOpenAlgorithmProvider(provider.Put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
  UniqueKey key;
  if (!NT_SUCCESS(BCryptImportKeyPair(provider.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.Put(),
                                      const_cast<PUCHAR>(publicKeyBlob), sizeof publicKeyBlob, 0))) {
    return false;
  }
  return NT_SUCCESS(BCryptVerifySignature(key.Get(), nullptr, const_cast<PUCHAR>(digest.data()),
                                          static_cast<ULONG>(digest.size()),
                                          reinterpret_cast<PUCHAR>(const_cast<char*>(signature.data())),
                                          static_cast<ULONG>(signature.size()), 0));
}

bool VerifySignature(const Digest& digest, const std::string& signature) {
  return VerifySignature(digest, signature, kBuiltInPublicKey);
}

bool IsWellFormedUtf16(const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate without its high one
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate must be followed by a low one, which is then skipped: D83D DE00 passes, a
      // lone D83D fails.
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

bool IsSignableFile(const SFile& file) {
  if (file.hash.size() != 64) return false;
  for (wchar_t c : file.hash) {
    const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    if (!hex) return false;
  }
  if (file.path.empty() || !IsWellFormedUtf16(file.path)) return false;
  for (wchar_t c : file.path) {
    // No control characters, the newline that ends each signed line among them, and no ":", the
    // character that joins path and hash in that line.
    if (c < 0x20 || c == 0x7F || c == L':') return false;
  }
  return true;
}

std::string FileListSignedData(const SFileMap& files) {
  std::set<std::wstring> lines;
  // Only each entry's own path and hash count, not the map key; the set sorts the lines by
  // character value and drops duplicates, so the data does not depend on the map's order.
  for (const auto& [path, file] : files) lines.insert(file.path + L":" + file.hash);
  std::string data;
  for (const std::wstring& line : lines) {
    // A line always holds at least its ":", so the conversion has something to convert.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    const size_t at = data.size();
    data.resize(at + static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), data.data() + at, size, nullptr, nullptr);
    // Every line, the last one too, ends in a newline: path bin\a.dll with hash H gives
    // "bin\a.dll:H\n".
    data.push_back('\n');
  }
  return data;
}

std::optional<std::string> DecodeBase64(const std::wstring& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == L'=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const wchar_t c = text[i];
    int value;
    if (c >= L'A' && c <= L'Z') value = c - L'A';
    else if (c >= L'a' && c <= L'z') value = c - L'a' + 26;
    else if (c >= L'0' && c <= L'9') value = c - L'0' + 52;
    else if (c == L'+') value = 62;
    else if (c == L'/') value = 63;
    else return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    // Each symbol adds 6 bits, and a byte goes out once 8 are held: "xyz=" gives 18 bits, so two
    // bytes, and the two bits left over are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

bool VerifyFilesSignature(const SFileMap& files, const std::wstring& signature) {
  for (const auto& [path, file] : files) {
    if (!IsSignableFile(file)) return false;
  }
  const std::optional<std::string> decoded = DecodeBase64(signature);
  if (!decoded) return false;
  const Digest digest = HashBytes(FileListSignedData(files));
  return !digest.empty() && VerifySignature(digest, *decoded);
}

bool VerifyFileSignature(const std::wstring& file, const std::wstring& signatureFile) {
  const std::optional<std::string> signature = LoadFile(signatureFile.empty() ? file + L".sig" : signatureFile, kSignatureLimit);
  if (!signature) return false;
  const FileHash hash = HashFile(file);
  return NT_SUCCESS(hash.status) && VerifySignature(hash.digest, *signature);
}

}  // namespace freshen
