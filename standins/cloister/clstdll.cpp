// Stand-in of the platform's library: which box a process runs in (its tag, see box_tag.h)
// and where a box keeps its files.
#include <windows.h>

#include <string>

#include "standins/common/box_tag.h"
#include "standins/common/box_view.h"
#include "standins/common/platform_files.h"

namespace {

constexpr LONG kBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr LONG kBadArgument = static_cast<LONG>(0xC000000D);

bool Fits(const std::wstring& text, const ULONG* sizeBytes) {
  return sizeBytes && (text.size() + 1) * sizeof(wchar_t) <= *sizeBytes;
}

void Copy(const std::wstring& text, wchar_t* buffer) {
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
}

}  // namespace

extern "C" __declspec(dllexport) LONG WINAPI ClstApi_QueryProcess(HANDLE processId, wchar_t* boxName, wchar_t* imageName,
                                                                  wchar_t* sid, ULONG* sessionId) {
  if (!boxName) return kBadArgument;
  std::wstring box = standin::TaggedBox(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(processId)));
  if (box.size() > 39) box.resize(39);  // the caller's buffer holds 40 characters
  Copy(box, boxName);
  if (imageName) imageName[0] = L'\0';
  if (sid) sid[0] = L'\0';
  if (sessionId) *sessionId = 0;
  return 0;
}

// The file root is the box's "FileRootPath" setting exactly as written (so device and "\??\"
// paths both reach the caller), else the default root as a "\??\" path.
extern "C" __declspec(dllexport) LONG WINAPI ClstApi_QueryBoxPath(const wchar_t* boxName, wchar_t* filePath,
                                                                  wchar_t* keyPath, wchar_t* ipcPath,
                                                                  ULONG* filePathSize, ULONG* keyPathSize,
                                                                  ULONG* ipcPathSize) {
  if (!boxName || !boxName[0]) return kBadArgument;
  const std::wstring box = boxName;
  std::wstring file = standin::ReadIniValue(standin::SettingsIniPath(standin::OwnModuleFolder()), box, L"FileRootPath");
  if (file.empty()) file = L"\\??\\" + standin::DefaultBoxRootOf(box);
  const std::wstring key = L"\\REGISTRY\\USER\\" + standin::BoxesRegistryKey(box);
  const std::wstring ipc = L"\\Sandbox\\" + box;
  if ((filePath && !Fits(file, filePathSize)) || (keyPath && !Fits(key, keyPathSize)) ||
      (ipcPath && !Fits(ipc, ipcPathSize))) {
    return kBufferTooSmall;
  }
  if (filePath) Copy(file, filePath);
  if (keyPath) Copy(key, keyPath);
  if (ipcPath) Copy(ipc, ipcPath);
  return 0;
}
