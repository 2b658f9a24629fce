// Fuzz target: the update utility's JSON reader and writer.
// A value that was read is written, read again and written again; both writings must agree,
// except in numbers that are not integers of up to 15 digits (only those are kept exactly).

#include <string>

#include "fuzz/engine/runner.h"
#include "updater/documents/json.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The writer's text with every number that is kept only approximately replaced by "#".
std::wstring MaskInexactNumbers(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (c == L'"') {  // a string: copied up to its closing quote, escapes included
      const size_t start = i++;
      while (i < text.size() && text[i] != L'"') i += text[i] == L'\\' ? 2 : 1;
      ++i;
      out += text.substr(start, i - start);
      continue;
    }
    if (c != L'-' && !IsDigit(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    const size_t start = i++;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == L'.' || text[i] == L'e' || text[i] == L'+' || text[i] == L'-')) ++i;
    const std::wstring number = text.substr(start, i - start);
    const size_t digits = number.size() - (number[0] == L'-' ? 1 : 0);
    const bool exactInteger = number.find_first_of(L".e") == std::wstring::npos && digits <= 15;
    out += exactInteger ? number : L"#";
  }
  return out;
}

std::string CheckJson(const std::string& input) {
  const auto value = freshen::ParseJson(input);
  if (!value) return {};
  const std::wstring first = freshen::StringifyJson(*value);
  std::string bytes;
  for (wchar_t c : first) {
    if (c < 32 || c > 126) return "the writer produced a character outside printable ASCII";
    bytes.push_back(static_cast<char>(c));
  }
  const auto again = freshen::ParseJson(bytes);
  if (!again) return "the writer's text is not read back: " + bytes.substr(0, 200);
  const std::wstring second = freshen::StringifyJson(*again);
  if (MaskInexactNumbers(first) != MaskInexactNumbers(second)) {
    return "written, read and written again differs: " + bytes.substr(0, 200);
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"json";
  target.check = CheckJson;
  target.dictionary = {"{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "\\uD83D", "\\uDE00", "\\u0000", "\\\"",
                       "true", "FALSE", "nULL", "-", ".", "e", "E+", "e-", "1e999", "0.1", "\"files\"", "\"hash\"",
                       "\"path\"", "\"url\"", "\"update\"", "\"version\"", "\"signature\"", "\"list\"", "\t",
                       "\xef\xbb\xbf", "[[[[[[[[", "{\"a\":"};
  target.maxLength = 16384;
  target.amplifiedLength = 1 << 18;
  return fuzz::RunFuzzer(target, argc, argv);
}
