/*
 * Copies the platform's programs out of this executable's RCDATA resources into a folder, pairing
 * resource ids that count up from kFirstPayloadId with kStandinPlatformPrograms by position.
 */
#include "standins/cloister/classic/payload.h"

#include <windows.h>

#include "shared/paths.h"
#include "standins/cloister/placing.h"
#include "standins/cloister/platform_layout.h"

using namespace shared;

namespace standin {

std::string PayloadBytes(int id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);  // belongs to the module, never freed
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(nullptr, found);
  // A missing, unloadable or zero-size resource gives empty bytes, which ExtractPlatformFiles
  // treats as failure.
  if (!data || size == 0) return {};
  return std::string(static_cast<const char*>(data), size);
}

bool ExtractPlatformFiles(const std::wstring& folder) {
  int id = kFirstPayloadId;
  for (const wchar_t* name : kStandinPlatformPrograms) {
    // id++ keeps the pairing: with 101 first, the third name reads resource 103.
    const std::string bytes = PayloadBytes(id++);
    if (bytes.empty() || !PlaceFileBytes(JoinPath(folder, name), bytes)) return false;
  }
  return true;
}

}  // namespace standin
