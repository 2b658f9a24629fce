#include "shared/text.h"

#include <windows.h>

#include <cwctype>

namespace shared {

namespace {

std::wstring Convert(UINT codePage, DWORD flags, const std::string& bytes) {
  const int count = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (count <= 0) return {};
  std::wstring text(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), text.data(), count);
  return text;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& bytes) {
  if (bytes.empty()) return {};
  std::wstring text = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, bytes);
  // Not valid UTF-8: older tools and files write the system's ANSI code page.
  if (text.empty()) text = Convert(CP_ACP, 0, bytes);
  return text;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string bytes(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), count, nullptr, nullptr);
  return bytes;
}

std::wstring ToLower(const std::wstring& text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  return ToLower(text.substr(0, prefix.size())) == ToLower(prefix);
}

std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace shared
