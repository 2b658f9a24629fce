// Fuzz target: Steam's text key-value files (libraryfolders.vdf, loginusers.vdf, manifests),
// decoded as the file reader decodes them and scanned for the keys the system looks up.
// What is found must be what the line-scanning rules give, written out plainly below.

#include <string>
#include <vector>

#include "fuzz/engine/runner.h"
#include "shared/files.h"
#include "shared/text.h"
#include "shared/vdf.h"

using namespace shared;

namespace {

// The scanning rules in their plainest form: each token read through to its closing quote,
// wherever that is. Slow on some texts, so only short inputs are compared with it.
bool ReadTokenPlainly(const std::wstring& text, size_t& pos, std::wstring& token) {
  while (pos < text.size() && text[pos] != L'"' && text[pos] != L'\n') ++pos;
  if (pos >= text.size() || text[pos] == L'\n') return false;
  ++pos;
  token.clear();
  while (pos < text.size()) {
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
  return true;
}

std::vector<std::wstring> FindValuesPlainly(const std::wstring& text, const std::wstring& key) {
  const std::wstring wanted = ToLower(key);
  std::vector<std::wstring> values;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lineStart = pos;
    const size_t found = text.find(L'\n', pos);
    const size_t nl = found == std::wstring::npos ? text.size() : found;
    std::wstring token;
    if (ReadTokenPlainly(text, pos, token) && pos <= nl && ToLower(token) == wanted) {
      std::wstring value;
      if (ReadTokenPlainly(text, pos, value) && pos <= nl + 1) values.push_back(value);
    }
    pos = nl + 1 > lineStart + 1 ? nl + 1 : lineStart + 1;
  }
  return values;
}

constexpr size_t kLongestCompared = 8192;

std::string CheckVdf(const std::string& input) {
  const std::wstring text = DecodeTextBytes(input);
  for (const wchar_t* key : {L"path", L"AccountName", L"installdir", L"k"}) {
    const std::vector<std::wstring> values = FindVdfValues(text, key);
    if (values.size() > text.size()) return "more values than characters";
    size_t total = 0;
    for (const std::wstring& value : values) total += value.size();
    if (total > text.size()) return "the values hold more characters than the text";
    if (text.size() <= kLongestCompared && values != FindValuesPlainly(text, key)) {
      return "values differ from the plain reading of the rules";
    }
  }
  if (SteamLibraryFolders(text).size() != FindVdfValues(text, L"path").size()) {
    return "library folders and path values differ in number";
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"vdf";
  target.check = CheckVdf;
  target.dictionary = {"\"", "\\", "\\\"", "\\\\", "\n", "\r\n", "\t", "{", "}", "\"path\"", "\"AccountName\"",
                       "\"installdir\"", "\"users\"", "\"libraryfolders\"", "//", "\xff\xfe", "\xef\xbb\xbf",
                       "D:\\\\SteamLibrary", "E:/Games/Steam/"};
  target.maxLength = 16384;
  target.amplifiedLength = 1 << 18;
  return fuzz::RunFuzzer(target, argc, argv);
}
