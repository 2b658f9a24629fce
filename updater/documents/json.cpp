#include "updater/documents/json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

namespace {

bool KeyBefore(const JsonMember& member, std::wstring_view key) { return std::wstring_view(member.first) < key; }

}  // namespace

JsonObject::JsonObject(std::initializer_list<JsonMember> members) {
  for (const JsonMember& member : members) emplace(member.first, member.second);
}

JsonObject::iterator JsonObject::LowerBound(std::wstring_view key) {
  return std::lower_bound(members_.begin(), members_.end(), key, KeyBefore);
}

JsonValue& JsonObject::operator[](std::wstring_view key) {
  auto it = LowerBound(key);
  if (it == members_.end() || it->first != key) it = members_.emplace(it, std::wstring(key), JsonValue{});
  return it->second;
}

std::pair<JsonObject::iterator, bool> JsonObject::emplace(std::wstring_view key, const JsonValue& value) {
  auto it = LowerBound(key);
  if (it != members_.end() && it->first == key) return {it, false};
  return {members_.emplace(it, std::wstring(key), value), true};
}

JsonObject::const_iterator JsonObject::find(std::wstring_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyBefore);
  return it != members_.end() && it->first == key ? it : members_.end();
}

const JsonValue* JsonValue::Member(std::wstring_view key) const {
  const auto* object = std::get_if<JsonObject>(&data);
  if (!object) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

std::wstring JsonValue::String(const std::wstring& fallback) const {
  const auto* text = std::get_if<JsonString>(&data);
  return text ? std::wstring(text->data(), text->size()) : fallback;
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

JsonValue JsonText(std::wstring_view text) {
  JsonValue value;
  value.data.emplace<JsonString>(text.data(), text.size());
  return value;
}

namespace {

// The parser reads the bytes where they lie and widens them one to one as it builds the
// values: a string without escapes becomes its wide string in one piece, and every value is
// built in the place it ends up in, not built aside and moved there.
struct Reader {
  const unsigned char* pos = nullptr;
  const unsigned char* end = nullptr;
  int depth = 0;

  bool AtEnd() const { return pos >= end; }
  unsigned char Peek() const { return AtEnd() ? '\0' : *pos; }
  void SkipWhitespace() {
    while (pos < end && (*pos == ' ' || *pos == '\t' || *pos == '\r' || *pos == '\n')) ++pos;
  }
};

int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Characters that stand for themselves inside a string: all but the quote, the backslash and
// the control characters below 32 other than tab.
bool IsPlainStringByte(unsigned char c) { return c != '"' && c != '\\' && (c >= 32 || c == '\t'); }

// True when one of the eight bytes of the word may end a run of plain string bytes: a quote, a
// backslash or a byte below 32 (each test finds every such byte; a word it flags wrongly is only
// looked at byte by byte).
bool MayEndPlainRun(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((word - kOnes * 32) & ~word)) & kHighs;
}

// Appends the bytes from the reader's place up to the next byte that is not plain, widened one
// to one. The run is found eight bytes at a time; the room is made first and filled in place
// (the standard string's append of an iterator range would build a string of its own first).
template <class Text>
void AppendPlainRun(Reader& r, Text& out) {
  const unsigned char* run = r.pos;
  for (uint64_t word; r.end - r.pos >= 8; r.pos += 8) {
    std::memcpy(&word, r.pos, 8);
    if (MayEndPlainRun(word)) break;
  }
  while (r.pos < r.end && IsPlainStringByte(*r.pos)) ++r.pos;
  const size_t length = static_cast<size_t>(r.pos - run);
  if (length == 0) return;
  const size_t at = out.size();
  out.resize(at + length);
  wchar_t* to = out.data() + at;
  for (size_t i = 0; i < length; ++i) to[i] = static_cast<wchar_t>(run[i]);
}

// Reads a string whose opening character has already been passed, into an empty `out`.
template <class Text>
bool ParseStringBody(Reader& r, Text& out) {
  // Most strings hold no escape: their bytes, widened, are the whole string.
  AppendPlainRun(r, out);
  while (!r.AtEnd()) {
    const unsigned char c = *r.pos++;
    if (c == '"') return true;
    if (c != '\\') return false;  // a control character
    if (r.AtEnd()) return false;
    const unsigned char e = *r.pos++;
    switch (e) {
      case '"': out.push_back(L'"'); break;
      case '\\': out.push_back(L'\\'); break;
      case '/': out.push_back(L'/'); break;
      case 'b': out.push_back(L'\b'); break;
      case 'f': out.push_back(L'\f'); break;
      case 'n': out.push_back(L'\n'); break;
      case 'r': out.push_back(L'\r'); break;
      case 't': out.push_back(L'\t'); break;
      case 'u': {
        if (r.end - r.pos < 4) return false;
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexDigitValue(*r.pos++);
          if (digit < 0) return false;
          unit = unit * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<wchar_t>(unit));
        break;
      }
      default: return false;
    }
    AppendPlainRun(r, out);
  }
  return false;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The number is read digit by digit in exactly this arithmetic, not by a library conversion:
// the values the documents give, and write back, are the ones this arithmetic makes.
bool ParseNumber(Reader& r, JsonValue& out) {
  bool negative = false;
  if (r.Peek() == '-') {
    negative = true;
    ++r.pos;
  }
  if (!IsDigit(r.Peek())) return false;
  double value = 0;
  if (r.Peek() == '0') {
    ++r.pos;  // a leading zero ends the integer part
  } else {
    while (IsDigit(r.Peek())) value = value * 10 + (*r.pos++ - '0');
  }
  if (r.Peek() == '.') {
    ++r.pos;
    if (!IsDigit(r.Peek())) return false;
    double factor = 0.1;
    while (IsDigit(r.Peek())) {
      value += (*r.pos++ - '0') * factor;
      factor *= 0.1;
    }
  }
  if (r.Peek() == 'e' || r.Peek() == 'E') {
    ++r.pos;
    bool divide = false;
    if (r.Peek() == '+' || r.Peek() == '-') divide = *r.pos++ == '-';
    if (!IsDigit(r.Peek())) return false;
    // The exponent saturates: a few hundred steps already reach infinity or zero, and an
    // unbounded count would let "1e999999999999" spin for minutes.
    long long exponent = 0;
    while (IsDigit(r.Peek())) exponent = std::min<long long>(exponent * 10 + (*r.pos++ - '0'), 100000);
    for (long long i = 0; i < exponent && value != 0 && std::isfinite(value); ++i) value = divide ? value / 10 : value * 10;
  }
  out.data = negative ? -value : value;
  return true;
}

bool MatchLiteral(Reader& r, std::string_view word) {
  if (static_cast<size_t>(r.end - r.pos) < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = r.pos[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  r.pos += word.size();
  return true;
}

}  // namespace

// Reads arrays and objects; a friend of JsonObject, whose members it fills in document order
// and puts in key order once the object is complete.
struct JsonReader {
  static bool ParseValue(Reader& r, JsonValue& out);
  static bool ParseArray(Reader& r, JsonValue& out);
  static bool ParseObject(Reader& r, JsonValue& out);
  static bool ParseNested(Reader& r, JsonValue& out, bool array);
  static void PutInKeyOrder(JsonObject::List& members);
};

bool JsonReader::ParseArray(Reader& r, JsonValue& out) {
  JsonArray& items = out.data.emplace<JsonArray>();
  r.SkipWhitespace();
  if (r.Peek() == ']') {
    ++r.pos;
    return true;
  }
  for (;;) {
    if (!ParseValue(r, items.emplace_back())) return false;
    r.SkipWhitespace();
    if (r.AtEnd()) return false;
    const unsigned char c = *r.pos++;
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

// Documents written by this utility or the publishing tool have their keys in order already;
// anything else is sorted once, and of members with the same key the last one read stays.
void JsonReader::PutInKeyOrder(JsonObject::List& members) {
  auto inOrder = [](const JsonMember& a, const JsonMember& b) { return a.first < b.first; };
  if (std::adjacent_find(members.begin(), members.end(), [&](const JsonMember& a, const JsonMember& b) {
        return !inOrder(a, b);
      }) == members.end()) {
    return;
  }
  std::stable_sort(members.begin(), members.end(), inOrder);
  // Keeps the last of each run of equal keys, moved down over the earlier ones.
  auto kept = members.begin();
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (std::next(it) != members.end() && std::next(it)->first == it->first) continue;
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  members.erase(kept, members.end());
}

// Room made at an object's first member: the documents' objects mostly hold a handful (a
// file has three), which then cost one block instead of one for each doubling.
constexpr size_t kObjectRoom = 4;

bool JsonReader::ParseObject(Reader& r, JsonValue& out) {
  JsonObject::List& members = out.data.emplace<JsonObject>().members_;
  r.SkipWhitespace();
  if (r.Peek() == '}') {
    ++r.pos;
    return true;
  }
  members.reserve(kObjectRoom);
  for (;;) {
    r.SkipWhitespace();
    if (r.AtEnd()) return false;
    ++r.pos;  // whatever opens the key is taken as its quote
    JsonMember& member = members.emplace_back();
    if (!ParseStringBody(r, member.first)) return false;
    r.SkipWhitespace();
    if (r.Peek() != ':') return false;
    ++r.pos;
    if (!ParseValue(r, member.second)) return false;
    r.SkipWhitespace();
    if (r.AtEnd()) return false;
    const unsigned char c = *r.pos++;
    if (c == '}') {
      PutInKeyOrder(members);
      return true;
    }
    if (c != ',') return false;
  }
}

bool JsonReader::ParseNested(Reader& r, JsonValue& out, bool array) {
  if (++r.depth > kJsonMaxDepth) return false;
  const bool ok = array ? ParseArray(r, out) : ParseObject(r, out);
  --r.depth;
  return ok;
}

bool JsonReader::ParseValue(Reader& r, JsonValue& out) {
  r.SkipWhitespace();
  const unsigned char c = r.Peek();
  if (c == '"') {
    ++r.pos;
    return ParseStringBody(r, out.data.emplace<JsonString>());
  }
  if (c == '-' || IsDigit(c)) return ParseNumber(r, out);
  if (c == '[' || c == '{') {
    ++r.pos;
    return ParseNested(r, out, c == '[');
  }
  if (MatchLiteral(r, "true")) {
    out.data = true;
    return true;
  }
  if (MatchLiteral(r, "false")) {
    out.data = false;
    return true;
  }
  if (MatchLiteral(r, "null")) {
    out.data = std::monostate{};
    return true;
  }
  return false;
}

namespace {

void WriteString(std::wstring& out, std::wstring_view text) {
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
    case JsonKind::String: WriteString(out, std::get<JsonString>(value.data)); break;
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
  const size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  Reader r;
  r.pos = reinterpret_cast<const unsigned char*>(text.data());
  r.end = r.pos + text.size();

  r.SkipWhitespace();
  if (r.AtEnd()) return std::nullopt;
  std::optional<JsonValue> value(std::in_place);
  if (!JsonReader::ParseValue(r, *value)) return std::nullopt;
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
