#include "updater/documents/confined_path.h"

#include <array>
#include <string_view>

namespace freshen {
namespace {

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The names the system opens as devices in every folder, with or without an extension
// ("NUL.txt" is the null device too). The superscript digits count as digits there.
bool IsDeviceName(std::wstring_view segment) {
  std::wstring_view stem = segment.substr(0, segment.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 6> kNames = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (std::wstring_view name : kNames) {
    if (EqualsNoCase(stem, name)) return true;
  }
  if (stem.size() == 4 && (EqualsNoCase(stem.substr(0, 3), L"COM") || EqualsNoCase(stem.substr(0, 3), L"LPT"))) {
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}

bool IsConfinedSegment(std::wstring_view segment) {
  if (segment.empty()) return false;  // "\" at the start (rooted), doubled or at the end
  // The system drops trailing dots and blanks from a name, so ".. " and "..." could still
  // climb out of the folder and "a." would name another file than the one checked.
  if (segment.back() == L'.' || segment.back() == L' ') return false;
  for (wchar_t c : segment) {
    if (c < 32) return false;
    switch (c) {
      case L':':  // drive letters and alternate data streams
      case L'/':  // a second separator the system accepts
      case L'<': case L'>': case L'"': case L'|': case L'?': case L'*':
        return false;
      default:
        break;
    }
  }
  return !IsDeviceName(segment);
}

}  // namespace

bool IsConfinedPath(const std::wstring& relative, bool allowSubfolders) {
  if (relative.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find(L'\\', start);
    if (slash != std::wstring::npos && !allowSubfolders) return false;
    const std::wstring_view segment =
        std::wstring_view(relative).substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    if (!IsConfinedSegment(segment)) return false;
    if (slash == std::wstring::npos) return true;
    start = slash + 1;
  }
}

}  // namespace freshen
