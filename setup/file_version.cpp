#include "setup/file_version.h"

#include <cstring>

#include "shared/handles.h"

using namespace shared;

namespace setup {

namespace {

// The block begins with its length, its value's length and its type (three 16-bit words), then
// the key "VS_VERSION_INFO" with its terminating zero, padded to a 32-bit boundary; the value,
// a VS_FIXEDFILEINFO, follows.
constexpr wchar_t kVersionKey[] = L"VS_VERSION_INFO";
constexpr size_t kHeaderBytes = 3 * sizeof(WORD);
constexpr size_t kKeyBytes = sizeof kVersionKey;  // with its zero
constexpr size_t kFixedInfoAt = (kHeaderBytes + kKeyBytes + 3) & ~size_t{3};
constexpr DWORD kFixedInfoSignature = 0xFEEF04BD;

WORD ReadWord(std::string_view bytes, size_t at) {
  WORD value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

}  // namespace

std::wstring ProductVersionOfBlock(std::string_view block) {
  if (block.size() < kFixedInfoAt + sizeof(VS_FIXEDFILEINFO)) return {};
  const WORD length = ReadWord(block, 0);
  const WORD valueLength = ReadWord(block, sizeof(WORD));
  if (length > block.size() || length < kFixedInfoAt + sizeof(VS_FIXEDFILEINFO) ||
      valueLength < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  if (std::memcmp(block.data() + kHeaderBytes, kVersionKey, kKeyBytes) != 0) return {};
  VS_FIXEDFILEINFO info = {};
  std::memcpy(&info, block.data() + kFixedInfoAt, sizeof info);
  if (info.dwSignature != kFixedInfoSignature) return {};
  return std::to_wstring(HIWORD(info.dwProductVersionMS)) + L"." + std::to_wstring(LOWORD(info.dwProductVersionMS)) +
         L"." + std::to_wstring(HIWORD(info.dwProductVersionLS));
}

std::wstring ProgramProductVersion(const std::wstring& path) {
  // Mapped as an image of resources only: nothing of it is run and no library it names is
  // loaded.
  UniqueLibrary program(
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!program) return {};
  HRSRC found = FindResourceW(program.Get(), MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(program.Get(), found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return ProductVersionOfBlock(std::string_view(static_cast<const char*>(bytes), SizeofResource(program.Get(), found)));
}

}  // namespace setup
