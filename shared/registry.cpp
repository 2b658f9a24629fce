/*
 * Reads single string or DWORD values from the registry through RegGetValueW, falling back to an
 * empty string or the given default when the value is missing, is of another type, or, for
 * strings, is too long.
 */
#include "shared/registry.h"

namespace shared {

std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, const std::wstring& valueName,
                                RegistryView view) {
  // REG_EXPAND_SZ is accepted but returned with its variables unexpanded; the view flags choose
  // the 32-bit or 64-bit registry view.
  DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  if (view == RegistryView::Bits32) flags |= RRF_SUBKEY_WOW6432KEY;
  if (view == RegistryView::Bits64) flags |= RRF_SUBKEY_WOW6464KEY;
  wchar_t buffer[2048] = {};
  // Two bytes short of the buffer: the terminator always fits.
  DWORD size = 4094;
  if (RegGetValueW(root, subkey.c_str(), valueName.c_str(), flags, nullptr, buffer, &size) != ERROR_SUCCESS) return {};
  buffer[2047] = L'\0';
  return std::wstring(buffer);
}

DWORD ReadRegistryDword(HKEY root, const std::wstring& subkey, const std::wstring& valueName, DWORD fallback,
                        RegistryView view) {
  DWORD flags = RRF_RT_REG_DWORD;
  if (view == RegistryView::Bits32) flags |= RRF_SUBKEY_WOW6432KEY;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(root, subkey.c_str(), valueName.c_str(), flags, nullptr, &value, &size) != ERROR_SUCCESS) {
    return fallback;
  }
  return value;
}

}  // namespace shared
