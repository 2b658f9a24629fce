/*
 * Reads what addon selection needs from the machine. The PE machine field and the version resource
 * of the platform's program files give the architecture and framework words. The registry gives
 * uninstall commands, but QueryUninstallString reads one only from a key directly below one of the
 * two uninstall lists. DetectPlatformWords combines options, file probes and the release, in that
 * order of priority.
 */
#include "updater/addons/addon_platform.h"

#include <windows.h>

#include <vector>

#include "updater/system/owner.h"

namespace freshen {
namespace {

using UniqueKeyHandle = UniqueRegistryKey;

bool ReadExactly(HANDLE file, void* buffer, DWORD size) {
  DWORD read = 0;
  // A short read counts as failure, so callers never look at bytes the file did not supply.
  return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
  // Only the first prefix.size() characters of text are compared, so a key path matches its list
  // prefix whatever the letter case.
  return text.size() >= prefix.size() &&
         CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

uint16_t FileMachine(const std::wstring& path) {
  const UniqueHandle file =
      FileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return 0;
  // The 64-byte DOS header starts with "MZ" and keeps, in its last four bytes at offset 60, the
  // little-endian file offset of the PE signature.
  unsigned char dos[64] = {};
  if (!ReadExactly(file.Get(), dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return 0;
  const DWORD offset = dos[60] | (dos[61] << 8) | (dos[62] << 16) | (static_cast<DWORD>(dos[63]) << 24);
  LARGE_INTEGER at = {};
  at.QuadPart = offset;
  if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN)) return 0;
  // The whole 264 bytes must follow the signature offset; a file that ends sooner gives 0.
  unsigned char header[264] = {};
  if (!ReadExactly(file.Get(), header, sizeof header)) return 0;
  if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) return 0;
  // The two bytes right after "PE\0\0" are the machine, little-endian: bytes 4C 01 give 0x014C.
  return static_cast<uint16_t>(header[4] | (header[5] << 8));
}

std::wstring MachineArch(uint16_t machine) {
  switch (machine) {
    case 0x014C: return L"x86";
    case 0x8664: return L"x64";
    case 0xAA64: return L"a64";
    default: return L"";
  }
}

std::wstring FileVersionText(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return L"";
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return L"";
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return L"";
  }
  std::wstring text = std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
                      L"." + std::to_wstring(HIWORD(info->dwFileVersionLS));
  if (LOWORD(info->dwFileVersionLS) != 0) text += L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
  return text;
}

std::wstring FrameworkWord(const std::wstring& qtVersion, const std::wstring& agentArch) {
  // An empty version means no version was read, so the word stays empty and DetectPlatformWords
  // can fall back to the release's framework; "6.5.2" with "x64" gives "qt6.5.2_x64".
  return qtVersion.empty() ? std::wstring() : L"qt" + qtVersion + L"_" + agentArch;
}

PlatformWords DetectPlatformWords(const std::wstring& installFolder, const std::wstring& agentArchOption,
                                  const std::wstring& frameworkOption, const SRelease* release) {
  PlatformWords words;
  // coreArch has no option or release fallback: an unreadable clstsvc.exe leaves it "".
  words.coreArch = MachineArch(FileMachine(installFolder + L"\\clstsvc.exe"));
  words.agentArch = agentArchOption;
  if (words.agentArch.empty()) words.agentArch = MachineArch(FileMachine(installFolder + L"\\ClstMan.exe"));
  if (words.agentArch.empty()) words.agentArch = MachineArch(FileMachine(installFolder + L"\\ClstCtrl.exe"));
  words.framework = frameworkOption;
  // The framework word takes the agentArch found so far; the release fills an empty agentArch only
  // afterward.
  if (words.framework.empty()) words.framework = FrameworkWord(FileVersionText(installFolder + L"\\Qt6Core.dll"), words.agentArch);
  if (release) {
    if (words.agentArch.empty()) words.agentArch = release->agent_arch;
    if (words.framework.empty()) words.framework = release->framework;
  }
  return words;
}

std::wstring QueryRegistryText(const std::wstring& keyPath, const std::wstring& valueName) {
  const size_t slash = keyPath.find(L'\\');
  if (slash == std::wstring::npos) return L"";
  const std::wstring root = keyPath.substr(0, slash);
  // Any root other than HKEY_LOCAL_MACHINE, in any letter case, gives "", so short forms such as
  // "HKLM\..." are not read.
  if (CompareStringOrdinal(root.c_str(), -1, L"HKEY_LOCAL_MACHINE", -1, TRUE) != CSTR_EQUAL) return L"";
  UniqueKeyHandle key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.substr(slash + 1).c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
    return L"";
  }
  constexpr DWORD kBufferBytes = 8192;
  std::vector<wchar_t> buffer(kBufferBytes / sizeof(wchar_t) + 1, L'\0');  // one more: always ends in a NUL
  DWORD type = 0;
  // kBufferBytes is passed rather than the vector's full size, so the extra element is never
  // written; a value longer than 8192 bytes makes the query fail and gives "".
  DWORD size = kBufferBytes;
  if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS) {
    return L"";
  }
  // The text stops at the first NUL, so an embedded NUL cuts the value there.
  return std::wstring(buffer.data());
}

bool IsUninstallEntryKey(const std::wstring& keyPath) {
  static const wchar_t* const kLists[] = {
      L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
      L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
  };
  for (const wchar_t* list : kLists) {
    if (!StartsWithIgnoringCase(keyPath, list)) continue;
    // One entry name: no deeper key, nothing empty.
    const std::wstring entry = keyPath.substr(wcslen(list));
    // Example: "...\Uninstall\Tool" passes, while "...\Uninstall\" and "...\Uninstall\Tool\Sub"
    // fail.
    return !entry.empty() && entry.find(L'\\') == std::wstring::npos;
  }
  return false;
}

std::wstring QueryUninstallString(const std::wstring& uninstallKey) {
  if (!IsUninstallEntryKey(uninstallKey)) return L"";
  return QueryRegistryText(uninstallKey, L"UninstallString");
}

bool IsSameRegistryKey(const std::wstring& a, const std::wstring& b) {
  // Two empty paths are not the same key; the size check also keeps both counts equal for the
  // comparison.
  return !a.empty() && a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace freshen
