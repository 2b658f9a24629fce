/*
 * Small file helpers on Win32 calls. Attribute checks tell files from folders, and CreateFolders
 * makes a path with its missing levels. ReadTextFile reads a whole file in chunks and hands the
 * bytes to DecodeTextBytes. WriteWholeFile replaces a file's content with a single write.
 */
#include "shared/files.h"

#include <windows.h>
#include <shlobj.h>

#include "shared/handles.h"
#include "shared/text.h"

namespace shared {

namespace {

bool ReadAttributes(const std::wstring& path, DWORD& attributes) {
  // INVALID_FILE_ATTRIBUTES covers a missing path and any other failure alike, so both checks
  // answer false for either.
  attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool FileExists(const std::wstring& path) {
  DWORD attributes = 0;
  return ReadAttributes(path, attributes) && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  DWORD attributes = 0;
  return ReadAttributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolders(const std::wstring& path) {
  // SHCreateDirectoryExW reports an error for an existing folder; the fallback check turns that
  // case into success.
  if (SHCreateDirectoryExW(nullptr, path.c_str(), nullptr) == ERROR_SUCCESS) return true;
  return FolderExists(path);
}

std::wstring DecodeTextBytes(const std::string& bytes) {
  const size_t size = bytes.size();
  if (size >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Example: the 7 bytes FF FE 41 00 42 00 43 give 7/2 - 1 = 2 units, "AB".
    const size_t units = size / 2 - 1;  // an odd last byte is ignored
    std::wstring text(units, L'\0');
    for (size_t i = 0; i < units; ++i) {
      const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
      const auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
      text[i] = static_cast<wchar_t>(lo | (hi << 8));
    }
    return text;
  }
  if (size >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToWide(bytes.substr(3));
  return Utf8ToWide(bytes);
}

std::wstring ReadTextFile(const std::wstring& path) {
  // Share everything: Steam and other programs keep their files open while we read them.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  std::string bytes;
  char chunk[16384];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) || read == 0) break;
    // Bytes stop growing once they pass the cap, so at most one 16384-byte chunk beyond
    // kTextFileReadCap is kept.
    if (bytes.size() > kTextFileReadCap) break;  // the chunk just read is dropped
    bytes.append(chunk, read);
  }
  return DecodeTextBytes(bytes);
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS empties an existing file, and no sharing is allowed while writing.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  if (bytes.size() > MAXDWORD) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // A short write counts as failure, though the file keeps what was written.
  return ok && written == bytes.size();
}

}  // namespace shared
