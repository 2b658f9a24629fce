#pragma once
// Registry reads in the default, 32-bit or 64-bit view.

#include <windows.h>

#include <string>

namespace shared {

// The values are the system's own view flags, so callers may pass either.
enum class RegistryView : DWORD {
  Default = 0,
  Bits32 = KEY_WOW64_32KEY,  // 0x0200
  Bits64 = KEY_WOW64_64KEY,  // 0x0100
};

std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, const std::wstring& valueName,
                                RegistryView view = RegistryView::Default);
DWORD ReadRegistryDword(HKEY root, const std::wstring& subkey, const std::wstring& valueName, DWORD fallback,
                        RegistryView view = RegistryView::Default);

}  // namespace shared
