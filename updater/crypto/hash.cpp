/*
 * Computes SHA-256 digests with the system's CNG primitives. Sha256Stream carries one hash through
 * Start, any number of Add calls and Finish, and HashBytes uses it for bytes in memory. FileHasher
 * sets up its provider, hash-object memory and 64 KB read block once, at its first file. For each
 * file it then makes a fresh hash in that memory and runs one read loop that can also write every
 * block to a second file. HashFile and HashOpenFile build a throwaway FileHasher for each call.
 */
#include "updater/crypto/hash.h"

#include <ntstatus.h>

#include <algorithm>
#include <memory>
#include <new>

#include "updater/system/native_file.h"

namespace freshen {
namespace {

// 64 KB blocks: with 4 KB ones the system calls alone cost a fifth of the hashing time.
constexpr ULONG kHashBlock = 65536;

}  // namespace

// The hash object gets the memory CNG asks for; members are released in reverse order.
NTSTATUS Sha256Stream::Start() {
  NTSTATUS status = BCryptOpenAlgorithmProvider(provider_.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!NT_SUCCESS(status)) return status;
  DWORD objectLength = 0;
  ULONG got = 0;
  // The hash object lives in memory the caller supplies; CNG reports here how many bytes it needs.
  status = BCryptGetProperty(provider_.Get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                             sizeof objectLength, &got, 0);
  if (!NT_SUCCESS(status)) return status;
  object_.reset(new (std::nothrow) unsigned char[objectLength]);
  if (!object_) return STATUS_INSUFFICIENT_RESOURCES;
  return BCryptCreateHash(provider_.Get(), hash_.Put(), object_.get(), objectLength, nullptr, 0, 0);
}

NTSTATUS Sha256Stream::Add(const void* bytes, ULONG length) {
  // Without a hash handle, because Start never succeeded, Add and Finish fail here instead of
  // calling CNG.
  if (!hash_) return STATUS_INVALID_HANDLE;
  return BCryptHashData(hash_.Get(), static_cast<PUCHAR>(const_cast<void*>(bytes)), length, 0);
}

NTSTATUS Sha256Stream::Finish(Digest& digest) {
  if (!hash_) return STATUS_INVALID_HANDLE;
  DWORD length = 0;
  ULONG got = 0;
  NTSTATUS status = BCryptGetProperty(provider_.Get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                      sizeof length, &got, 0);
  if (!NT_SUCCESS(status)) return status;
  Digest result(length);
  status = BCryptFinishHash(hash_.Get(), result.data(), length, 0);
  // The caller's digest is replaced only on success; on failure it keeps whatever it held.
  if (NT_SUCCESS(status)) digest = std::move(result);
  return status;
}

NTSTATUS FileHasher::Ready() {
  // A non-null block means an earlier setup went all the way through, so later files go straight
  // to hashing.
  if (block_) return STATUS_SUCCESS;
  NTSTATUS status = BCryptOpenAlgorithmProvider(provider_.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!NT_SUCCESS(status)) return status;
  ULONG got = 0;
  status = BCryptGetProperty(provider_.Get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength_),
                             sizeof objectLength_, &got, 0);
  if (!NT_SUCCESS(status)) return status;
  status = BCryptGetProperty(provider_.Get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&digestLength_),
                             sizeof digestLength_, &got, 0);
  if (!NT_SUCCESS(status)) return status;
  object_.reset(new (std::nothrow) unsigned char[objectLength_]);
  if (!object_) return STATUS_INSUFFICIENT_RESOURCES;
  // Set last: a hasher whose setup failed tries again at the next file.
  block_.reset(new (std::nothrow) unsigned char[kHashBlock]);
  return block_ ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS FileHasher::HashOpen(HANDLE file, Digest& digest) { return Pass(file, nullptr, digest); }

NTSTATUS FileHasher::CopyOpen(HANDLE from, HANDLE to, Digest& digest) { return Pass(from, to, digest); }

NTSTATUS FileHasher::Pass(HANDLE from, HANDLE to, Digest& digest) {
  NTSTATUS status = Ready();
  if (!NT_SUCCESS(status)) return status;
  // A new hash in the same memory for every file: a file that failed halfway leaves nothing behind.
  UniqueHash hash;
  // The object memory is shared by every file; this hash handle is destroyed when Pass returns,
  // before the next file reuses that memory.
  status = BCryptCreateHash(provider_.Get(), hash.Put(), object_.get(), objectLength_, nullptr, 0, 0);
  if (!NT_SUCCESS(status)) return status;
  for (;;) {
    IO_STATUS_BLOCK io = {};
    status = NtReadFile(from, nullptr, nullptr, nullptr, &io, block_.get(), kHashBlock, nullptr, nullptr);
    // The end shows either as this status or as a zero-byte read, and both end the loop. A
    // 150000-byte file is read as 65536, 65536 and 18928 bytes before it ends.
    if (status == STATUS_END_OF_FILE) break;
    if (!NT_SUCCESS(status)) return status;
    const ULONG read = static_cast<ULONG>(io.Information);
    if (read == 0) break;
    if (to) {
      IO_STATUS_BLOCK wrote = {};
      status = NtWriteFile(to, nullptr, nullptr, nullptr, &wrote, block_.get(), read, nullptr, nullptr);
      if (!NT_SUCCESS(status)) return status;
      // A write that took fewer bytes than it was given ran out of room.
      if (wrote.Information != read) return STATUS_DISK_FULL;
    }
    // Hashed from the block just read or written, while it is still in the processor's cache.
    status = BCryptHashData(hash.Get(), block_.get(), read, 0);
    if (!NT_SUCCESS(status)) return status;
  }
  Digest result(digestLength_);
  status = BCryptFinishHash(hash.Get(), result.data(), digestLength_, 0);
  if (NT_SUCCESS(status)) digest = std::move(result);
  return status;
}

FileHash FileHasher::Hash(const std::wstring& path, bool keepOpen) {
  FileHash result;
  UniqueHandle file;
  // The handle only reads, while others may keep reading and writing the file as it is hashed.
  result.status = OpenNativeFile(path, FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, file);
  if (!NT_SUCCESS(result.status)) return result;
  result.status = HashOpen(file.Get(), result.digest);
  // On failure the digest is emptied and the handle closes as `file` leaves scope; it is handed
  // back only after a whole hash.
  if (!NT_SUCCESS(result.status)) {
    result.digest.clear();
    return result;
  }
  if (keepOpen) result.file = std::move(file);
  return result;
}

NTSTATUS HashOpenFile(HANDLE file, Digest& digest) { return FileHasher().HashOpen(file, digest); }

FileHash HashFile(const std::wstring& path, bool keepOpen) { return FileHasher().Hash(path, keepOpen); }

Digest HashBytes(std::string_view bytes) {
  Sha256Stream sha;
  Digest digest;
  // An empty input skips the loop but still starts and finishes, so its digest is that of zero
  // bytes.
  if (!NT_SUCCESS(sha.Start())) return {};
  // BCryptHashData takes 32-bit lengths; feed larger inputs in pieces.
  while (!bytes.empty()) {
    // 0x40000000 is 1 GiB: an input of 2.5 GiB goes in as 1 GiB, 1 GiB and then 0.5 GiB.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size(), 0x40000000));
    if (!NT_SUCCESS(sha.Add(bytes.data(), piece))) return {};
    bytes.remove_prefix(piece);
  }
  if (!NT_SUCCESS(sha.Finish(digest))) return {};
  return digest;
}

std::wstring HexDigest(const Digest& digest) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text;
  text.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    // High nibble first: a byte 0xA7 gives "a7".
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xF]);
  }
  return text;
}

}  // namespace freshen
