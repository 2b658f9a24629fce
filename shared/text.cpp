/*
 * Converts between byte strings and wide strings, and offers small case-blind helpers. Utf8ToWide
 * is strict and reads the whole text in the ANSI code page when it is not valid UTF-8, while
 * Utf8ToWideReplacing decodes by hand and keeps every valid part.
 */
#include "shared/text.h"

#include <windows.h>

#include <cstdint>
#include <cwctype>

namespace shared {

namespace {

// Asks for the needed length first, then converts into a string of exactly that size; a failure,
// such as invalid UTF-8 under MB_ERR_INVALID_CHARS, gives an empty string.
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

std::wstring Utf8ToWideReplacing(const std::string& bytes) {
  constexpr wchar_t kReplacement = 0xFFFD;
  std::wstring text;
  text.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      text.push_back(static_cast<wchar_t>(lead));
      ++at;
      continue;
    }
    // The sequence's length and smallest code point; 0xC0, 0xC1 and 0xF5 up never lead one.
    size_t length = 0;
    uint32_t code = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, lowest = 0x10000;
    }
    // Continuation bytes are taken only while they have the form 10xxxxxx and the sequence is not
    // yet complete, so a stray lead is replaced alone and the byte after it is read afresh.
    size_t taken = 1;
    while (length > 0 && taken < length && at + taken < bytes.size() &&
           (static_cast<unsigned char>(bytes[at + taken]) & 0xC0) == 0x80) {
      // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
      code = code << 6 | (static_cast<unsigned char>(bytes[at + taken]) & 0x3F);
      ++taken;
    }
    at += taken;
    // Rejected: a bad lead, a sequence cut short, an overlong form (E0 80 80 gives 0, below
    // 0x800), anything beyond U+10FFFF, or a surrogate. E2 82 41 gives one U+FFFD for E2 82, then
    // A.
    if (length == 0 || taken < length || code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      text.push_back(kReplacement);  // the lead and the continuation bytes that came with it
    } else if (code >= 0x10000) {
      // Split into a surrogate pair: U+1F600 gives 0xD83D, 0xDE00.
      text.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<wchar_t>(code));
    }
  }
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
  // Lowercases each code unit on its own with towlower.
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  return ToLower(text.substr(0, prefix.size())) == ToLower(prefix);
}

std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace shared
