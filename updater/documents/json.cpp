#include "updater/documents/json.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

// Where this parser departs from the JSON standard, on purpose (stored documents and the
// update server rely on it):
// - bytes are widened one to one, UTF-8 is not decoded (non-ASCII text travels as \u escapes);
// - true, false and null are matched as a prefix in any letter case;
// - a raw tab is accepted inside strings;
// - the character that opens a key is not checked: the key is read from the one after it;
// - a later member with the same key replaces the earlier one.

namespace freshen {

const JsonValue* JsonValue::Member(const std::wstring& key) const {
  const auto* object = std::get_if<JsonObject>(&data);
  if (!object) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

std::wstring JsonValue::String(const std::wstring& fallback) const {
  const auto* text = std::get_if<std::wstring>(&data);
  return text ? *text : fallback;
}

double JsonValue::Number(double fallback) const {
  const auto* number = std::get_if<double>(&data);
  return number ? *number : fallback;
}

bool JsonValue::Bool(bool fallback) const {
  const auto* flag = std::get_if<bool>(&data);
  return flag ? *flag : fallback;
}

const JsonArray* JsonValue::Items() const { return std::get_if<JsonArray>(&data); }

namespace {

struct Reader {
  std::wstring text;
  size_t pos = 0;
  int depth = 0;

  bool AtEnd() const { return pos >= text.size(); }
  wchar_t Peek() const { return AtEnd() ? L'\0' : text[pos]; }
  void SkipWhitespace() {
    while (!AtEnd() && (text[pos] == L' ' || text[pos] == L'\t' || text[pos] == L'\r' || text[pos] == L'\n')) ++pos;
  }
};

bool ParseValue(Reader& r, JsonValue& out);

int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads a string whose opening character has already been passed.
bool ParseStringBody(Reader& r, std::wstring& out) {
  out.clear();
  while (!r.AtEnd()) {
    const wchar_t c = r.text[r.pos++];
    if (c == L'"') return true;
    if (c < 32 && c != L'\t') return false;
    if (c != L'\\') {
      out.push_back(c);
      continue;
    }
    if (r.AtEnd()) return false;
    const wchar_t e = r.text[r.pos++];
    switch (e) {
      case L'"': out.push_back(L'"'); break;
      case L'\\': out.push_back(L'\\'); break;
      case L'/': out.push_back(L'/'); break;
      case L'b': out.push_back(L'\b'); break;
      case L'f': out.push_back(L'\f'); break;
      case L'n': out.push_back(L'\n'); break;
      case L'r': out.push_back(L'\r'); break;
      case L't': out.push_back(L'\t'); break;
      case L'u': {
        if (r.text.size() - r.pos < 4) return false;
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexDigitValue(r.text[r.pos++]);
          if (digit < 0) return false;
          unit = unit * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<wchar_t>(unit));
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool ParseNumber(Reader& r, JsonValue& out) {
  bool negative = false;
  if (r.Peek() == L'-') {
    negative = true;
    ++r.pos;
  }
  if (!IsDigit(r.Peek())) return false;
  double value = 0;
  if (r.Peek() == L'0') {
    ++r.pos;  // a leading zero ends the integer part
  } else {
    while (IsDigit(r.Peek())) value = value * 10 + (r.text[r.pos++] - L'0');
  }
  if (r.Peek() == L'.') {
    ++r.pos;
    if (!IsDigit(r.Peek())) return false;
    double factor = 0.1;
    while (IsDigit(r.Peek())) {
      value += (r.text[r.pos++] - L'0') * factor;
      factor *= 0.1;
    }
  }
  if (r.Peek() == L'e' || r.Peek() == L'E') {
    ++r.pos;
    bool divide = false;
    if (r.Peek() == L'+' || r.Peek() == L'-') divide = r.text[r.pos++] == L'-';
    if (!IsDigit(r.Peek())) return false;
    // The exponent saturates: a few hundred steps already reach infinity or zero, and an
    // unbounded count would let "1e999999999999" spin for minutes.
    long long exponent = 0;
    while (IsDigit(r.Peek())) exponent = std::min<long long>(exponent * 10 + (r.text[r.pos++] - L'0'), 100000);
    for (long long i = 0; i < exponent && value != 0 && std::isfinite(value); ++i) value = divide ? value / 10 : value * 10;
  }
  out.data = negative ? -value : value;
  return true;
}

bool MatchLiteral(Reader& r, std::wstring_view word) {
  if (r.text.size() - r.pos < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    wchar_t c = r.text[r.pos + i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != word[i]) return false;
  }
  r.pos += word.size();
  return true;
}

bool ParseArray(Reader& r, JsonValue& out) {
  JsonArray items;
  r.SkipWhitespace();
  if (r.Peek() == L']') {
    ++r.pos;
    out.data = std::move(items);
    return true;
  }
  for (;;) {
    JsonValue item;
    if (!ParseValue(r, item)) return false;
    items.push_back(std::move(item));
    r.SkipWhitespace();
    if (r.AtEnd()) return false;
    const wchar_t c = r.text[r.pos++];
    if (c == L']') break;
    if (c != L',') return false;
  }
  out.data = std::move(items);
  return true;
}

bool ParseObject(Reader& r, JsonValue& out) {
  JsonObject members;
  r.SkipWhitespace();
  if (r.Peek() == L'}') {
    ++r.pos;
    out.data = std::move(members);
    return true;
  }
  for (;;) {
    r.SkipWhitespace();
    if (r.AtEnd()) return false;
    ++r.pos;  // whatever opens the key is taken as its quote
    std::wstring key;
    if (!ParseStringBody(r, key)) return false;
    r.SkipWhitespace();
    if (r.Peek() != L':') return false;
    ++r.pos;
    JsonValue value;
    if (!ParseValue(r, value)) return false;
    members[std::move(key)] = std::move(value);
    r.SkipWhitespace();
    if (r.AtEnd()) return false;
    const wchar_t c = r.text[r.pos++];
    if (c == L'}') break;
    if (c != L',') return false;
  }
  out.data = std::move(members);
  return true;
}

bool ParseNested(Reader& r, JsonValue& out, bool array) {
  if (++r.depth > kJsonMaxDepth) return false;
  const bool ok = array ? ParseArray(r, out) : ParseObject(r, out);
  --r.depth;
  return ok;
}

bool ParseValue(Reader& r, JsonValue& out) {
  r.SkipWhitespace();
  const wchar_t c = r.Peek();
  if (c == L'"') {
    ++r.pos;
    std::wstring text;
    if (!ParseStringBody(r, text)) return false;
    out.data = std::move(text);
    return true;
  }
  if (c == L'-' || IsDigit(c)) return ParseNumber(r, out);
  if (c == L'[' || c == L'{') {
    ++r.pos;
    return ParseNested(r, out, c == L'[');
  }
  if (MatchLiteral(r, L"true")) {
    out.data = true;
    return true;
  }
  if (MatchLiteral(r, L"false")) {
    out.data = false;
    return true;
  }
  if (MatchLiteral(r, L"null")) {
    out.data = std::monostate{};
    return true;
  }
  return false;
}

void WriteString(std::wstring& out, const std::wstring& text) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  out.push_back(L'"');
  for (wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\b': out += L"\\b"; break;
      case L'\t': out += L"\\t"; break;
      case L'\n': out += L"\\n"; break;
      case L'\f': out += L"\\f"; break;
      case L'\r': out += L"\\r"; break;
      default:
        if (c >= 32 && c <= 126) {
          out.push_back(c);
        } else {
          out += L"\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
        }
    }
  }
  out.push_back(L'"');
}

void WriteNumber(std::wstring& out, double number) {
  if (!std::isfinite(number)) {
    out += L"null";
    return;
  }
  std::wostringstream stream;
  stream << std::setprecision(15) << number;
  out += stream.str();
}

void WriteValue(std::wstring& out, const JsonValue& value) {
  switch (value.Kind()) {
    case JsonKind::Null: out += L"null"; break;
    case JsonKind::String: WriteString(out, std::get<std::wstring>(value.data)); break;
    case JsonKind::Bool: out += std::get<bool>(value.data) ? L"true" : L"false"; break;
    case JsonKind::Number: WriteNumber(out, std::get<double>(value.data)); break;
    case JsonKind::Array: {
      out.push_back(L'[');
      bool first = true;
      for (const JsonValue& item : std::get<JsonArray>(value.data)) {
        if (!first) out.push_back(L',');
        first = false;
        WriteValue(out, item);
      }
      out.push_back(L']');
      break;
    }
    case JsonKind::Object: {
      out.push_back(L'{');
      bool first = true;
      for (const auto& [key, member] : std::get<JsonObject>(value.data)) {
        if (!first) out.push_back(L',');
        first = false;
        WriteString(out, key);
        out.push_back(L':');
        WriteValue(out, member);
      }
      out.push_back(L'}');
      break;
    }
  }
}

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text) {
  Reader r;
  const size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  r.text.reserve(text.size());
  for (char byte : text) r.text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));

  r.SkipWhitespace();
  if (r.AtEnd()) return std::nullopt;
  JsonValue value;
  if (!ParseValue(r, value)) return std::nullopt;
  r.SkipWhitespace();
  if (!r.AtEnd()) return std::nullopt;
  return value;
}

std::wstring StringifyJson(const JsonValue& value) {
  std::wstring out;
  WriteValue(out, value);
  return out;
}

}  // namespace freshen
