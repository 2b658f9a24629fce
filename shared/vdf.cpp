#include "shared/vdf.h"

#include "shared/paths.h"
#include "shared/text.h"

namespace shared {

namespace {

// Reads the next double-quoted string of the line at `pos`, undoing backslash escapes; false
// when the line (or the text) ends first, with `pos` left on the line feed, and false when the
// token does not end by `limit`. The reading stops at the limit: a token that is never closed
// (a line of escaped quotes) would otherwise read on to the end of the text from every line.
bool ReadQuotedToken(const std::wstring& text, size_t& pos, std::wstring& token, size_t limit) {
  while (pos < text.size() && text[pos] != L'"' && text[pos] != L'\n') ++pos;
  if (pos >= text.size() || text[pos] == L'\n') return false;
  ++pos;
  token.clear();
  while (pos < text.size()) {
    if (pos >= limit) return false;
    const wchar_t c = text[pos];
    if (c == L'"') {
      ++pos;
      break;
    }
    if (c == L'\\' && pos + 1 < text.size()) {
      token += text[pos + 1];
      pos += 2;
      continue;
    }
    token += c;
    ++pos;
  }
  return pos <= limit;
}

}  // namespace

std::vector<std::wstring> FindVdfValues(const std::wstring& text, const std::wstring& key) {
  const std::wstring wanted = ToLower(key);
  std::vector<std::wstring> values;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lineStart = pos;
    const size_t found = text.find(L'\n', pos);
    const size_t nl = found == std::wstring::npos ? text.size() : found;
    std::wstring token;
    // Both strings must end on the key's line (the value at the latest with its line feed).
    if (ReadQuotedToken(text, pos, token, nl) && ToLower(token) == wanted) {
      std::wstring value;
      if (ReadQuotedToken(text, pos, value, nl + 1)) values.push_back(value);
    }
    pos = nl + 1 > lineStart + 1 ? nl + 1 : lineStart + 1;
  }
  return values;
}

std::vector<std::wstring> SteamLibraryFolders(const std::wstring& text) {
  std::vector<std::wstring> folders = FindVdfValues(text, L"path");
  for (std::wstring& folder : folders) folder = NormalizePath(folder);
  return folders;
}

}  // namespace shared
