/*
 * Computes SHA-256 through CNG. StartSha256 opens the provider, allocates the object memory it
 * asks for and creates the hash; data goes in through BCryptHashData, and FinishSha256 reads the
 * digest length and finishes. HashOpenFile feeds a handle's bytes in blocks, HashFile opens a path
 * for it and may hand the handle on, HashBytes hashes memory, and HexDigest spells a digest in
 * lower-case hexadecimal. Failures come back as an NTSTATUS, or as an empty digest from HashBytes.
 */
#include "updater/hash.h"

#include <ntstatus.h>

#include <algorithm>
#include <memory>
#include <new>

#include "updater/native_file.h"

namespace freshen {
namespace {

// A SHA-256 hash object with the memory CNG asks for; released in reverse order of creation.
struct Sha256 {
  UniqueAlgorithm provider;
  std::unique_ptr<unsigned char[]> object;
  // Declared last so that it is destroyed first, before the memory it lives in and the provider it
  // came from.
  UniqueHash hash;
};

NTSTATUS StartSha256(Sha256& s) {
  NTSTATUS status = BCryptOpenAlgorithmProvider(s.provider.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!NT_SUCCESS(status)) return status;
  DWORD objectLength = 0;
  ULONG got = 0;
  status = BCryptGetProperty(s.provider.Get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                             sizeof objectLength, &got, 0);
  if (!NT_SUCCESS(status)) return status;
  // Allocated without throwing, so a failed allocation becomes a status like every other failure
  // here.
  s.object.reset(new (std::nothrow) unsigned char[objectLength]);
  if (!s.object) return STATUS_INSUFFICIENT_RESOURCES;
  return BCryptCreateHash(s.provider.Get(), s.hash.Put(), s.object.get(), objectLength, nullptr, 0, 0);
}

NTSTATUS FinishSha256(Sha256& s, Digest& digest) {
  DWORD length = 0;
  ULONG got = 0;
  NTSTATUS status = BCryptGetProperty(s.provider.Get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                      sizeof length, &got, 0);
  if (!NT_SUCCESS(status)) return status;
  Digest result(length);
  status = BCryptFinishHash(s.hash.Get(), result.data(), length, 0);
  // The caller's digest is replaced only on success.
  if (NT_SUCCESS(status)) digest = std::move(result);
  return status;
}

}  // namespace

NTSTATUS HashOpenFile(HANDLE file, Digest& digest) {
  Sha256 sha;
  NTSTATUS status = StartSha256(sha);
  if (!NT_SUCCESS(status)) return status;
  // 64 KB blocks: with 4 KB ones the system calls alone cost a fifth of the hashing time.
  constexpr ULONG kBlock = 65536;
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kBlock]);
  if (!block) return STATUS_INSUFFICIENT_RESOURCES;
  for (;;) {
    IO_STATUS_BLOCK io = {};
    status = NtReadFile(file, nullptr, nullptr, nullptr, &io, block.get(), kBlock, nullptr, nullptr);
    // The end shows either as this status or as a read of zero bytes; both stop the loop, so an
    // empty file gets the hash of no bytes.
    if (status == STATUS_END_OF_FILE) break;
    if (!NT_SUCCESS(status)) return status;
    if (io.Information == 0) break;
    status = BCryptHashData(sha.hash.Get(), block.get(), static_cast<ULONG>(io.Information), 0);
    if (!NT_SUCCESS(status)) return status;
  }
  return FinishSha256(sha, digest);
}

FileHash HashFile(const std::wstring& path, bool keepOpen) {
  FileHash result;
  UniqueHandle file;
  result.status = OpenNativeFile(path, FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, file);
  if (!NT_SUCCESS(result.status)) return result;
  result.status = HashOpenFile(file.Get(), result.digest);
  if (!NT_SUCCESS(result.status)) {
    result.digest.clear();
    return result;
  }
  // The caller can go on using the very handle whose bytes were hashed; without keepOpen the
  // handle closes here.
  if (keepOpen) result.file = std::move(file);
  return result;
}

Digest HashBytes(std::string_view bytes) {
  Sha256 sha;
  Digest digest;
  if (!NT_SUCCESS(StartSha256(sha))) return {};
  // BCryptHashData takes 32-bit lengths; feed larger inputs in pieces.
  while (!bytes.empty()) {
    // Pieces of 1 GiB: a 3 GiB input takes three calls.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size(), 0x40000000));
    if (!NT_SUCCESS(BCryptHashData(sha.hash.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), piece, 0))) return {};
    bytes.remove_prefix(piece);
  }
  if (!NT_SUCCESS(FinishSha256(sha, digest))) return {};
  return digest;
}

std::wstring HexDigest(const Digest& digest) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text;
  text.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    // High half first: byte 0xA5 gives "a5", so a 32-byte digest makes 64 characters.
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xF]);
  }
  return text;
}

}  // namespace freshen
