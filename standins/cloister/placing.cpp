/*
 * Reads whole files and writes them in place. A write that fails over a file already holding the
 * same bytes counts as success.
 */
#include "standins/cloister/placing.h"

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"

using namespace shared;

namespace standin {

// Full sharing lets the file be read while another process holds it open. Reads 64 KiB chunks
// until a read fails or returns zero bytes. A file that cannot be opened gives empty bytes.
std::string FileBytes(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (file && ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

bool PlaceFileBytes(const std::wstring& path, const std::string& bytes) {
  if (WriteWholeFile(path, bytes)) return true;
  return !bytes.empty() && FileBytes(path) == bytes;
}

}  // namespace standin
