#include "standins/common/box_tag.h"

#include <cstring>

#include "shared/handles.h"
#include "shared/paths.h"

using namespace shared;

namespace standin {

namespace {

constexpr DWORD kTagBytes = 256;

std::wstring TagName(DWORD processId) { return L"Local\\ClstBox." + std::to_wstring(processId); }

// Creates the tag mapping holding `box`; the caller decides who keeps the handle.
HANDLE CreateTag(DWORD processId, const std::wstring& box) {
  HANDLE mapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kTagBytes, TagName(processId).c_str());
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kTagBytes);
  if (!view) {
    CloseHandle(mapping);
    return nullptr;
  }
  const size_t chars = box.size() < kTagBytes / 2 - 1 ? box.size() : kTagBytes / 2 - 1;
  std::memset(view, 0, kTagBytes);
  std::memcpy(view, box.data(), chars * sizeof(wchar_t));
  UnmapViewOfFile(view);
  return mapping;
}

}  // namespace

std::wstring CurrentBox() { return EnvironmentVariable(L"CLST_BOX"); }

void TagOwnProcess() {
  const std::wstring box = CurrentBox();
  if (box.empty()) return;
  // The handle is left open on purpose: it is the tag, and it must last as long as the process.
  CreateTag(GetCurrentProcessId(), box);
}

bool TagProcess(HANDLE process, DWORD processId, const std::wstring& box) {
  UniqueHandle mapping(CreateTag(processId, box));
  if (!mapping) return false;
  HANDLE copy = nullptr;
  // The copy in the tagged process keeps the mapping alive after ours is closed; it is never
  // used there and goes away with the process.
  return DuplicateHandle(GetCurrentProcess(), mapping.Get(), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0;
}

std::wstring TaggedBox(DWORD processId) {
  UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, TagName(processId).c_str()));
  if (!mapping) return {};
  const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, kTagBytes);
  if (!view) return {};
  wchar_t box[kTagBytes / 2] = {};
  std::memcpy(box, view, kTagBytes - 2);
  UnmapViewOfFile(view);
  return box;
}

std::wstring BoxWindowClass(const std::wstring& ownClass) {
  const std::wstring box = CurrentBox();
  return box.empty() ? ownClass : L"Sandbox:" + box + L":" + ownClass;
}

}  // namespace standin
