#pragma once
// SHA-256 through the system's CNG primitives, of files and of bytes in memory.

#include <windows.h>
#include <winternl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "updater/system/owner.h"

namespace freshen {

using Digest = std::vector<unsigned char>;

struct FileHash {
  NTSTATUS status = 0;  // the first failing status, or success
  Digest digest;        // empty on failure
  UniqueHandle file;    // the file, still open, when the caller asked to keep it
};

// A SHA-256 computation fed piece by piece (bytes as they are copied, a file block by block).
class Sha256Stream {
 public:
  NTSTATUS Start();
  NTSTATUS Add(const void* bytes, ULONG length);
  NTSTATUS Finish(Digest& digest);

 private:
  UniqueAlgorithm provider_;
  std::unique_ptr<unsigned char[]> object_;
  UniqueHash hash_;
};

// Hashes (or copies and hashes) file after file with one algorithm provider, one hash object's
// memory and one read buffer, set up at the first file. A scan hashes thousands of files on several threads, and
// setting these up afresh for every file cost it a few hundredths more processor time than the
// same hashing with one set per thread, and up to a tenth more while other programs kept the
// processors busy. Keep one per thread; it is never shared between threads.
class FileHasher {
 public:
  // The file's digest; with keepOpen the open handle is handed back on success.
  FileHash Hash(const std::wstring& path, bool keepOpen = false);
  // The digest of an open file, read from its current position to its end through the handle.
  NTSTATUS HashOpen(HANDLE file, Digest& digest);
  // Copies an open file from its current position to its end into another open file and
  // hashes the bytes on their way: the digest of exactly what was written.
  NTSTATUS CopyOpen(HANDLE from, HANDLE to, Digest& digest);

 private:
  NTSTATUS Ready();
  // Reads `from` to its end through the block, writes each block to `to` unless it is null,
  // and hashes it.
  NTSTATUS Pass(HANDLE from, HANDLE to, Digest& digest);

  UniqueAlgorithm provider_;
  ULONG objectLength_ = 0;
  ULONG digestLength_ = 0;
  std::unique_ptr<unsigned char[]> object_;
  std::unique_ptr<unsigned char[]> block_;
};

// The file's digest; with keepOpen the open handle is handed back on success.
FileHash HashFile(const std::wstring& path, bool keepOpen = false);
// The digest of an open file, read from its current position to its end through the handle.
NTSTATUS HashOpenFile(HANDLE file, Digest& digest);
// The digest of bytes in memory, or an empty digest when CNG fails.
Digest HashBytes(std::string_view bytes);
// 64 lower-case hexadecimal characters, high nibble first.
std::wstring HexDigest(const Digest& digest);

}  // namespace freshen
