#pragma once
// The small JSON layer of the update utility: a value tree over wide strings, a parser that
// takes the documents' bytes and a writer that produces the compact text of stored documents.
// It departs from the JSON standard where the documents rely on it (see json.cpp).

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "updater/documents/json_memory.h"

namespace freshen {

struct JsonValue;
// A string value: wide text whose memory comes from the value trees' own pool.
using JsonString = std::basic_string<wchar_t, std::char_traits<wchar_t>, JsonAllocator<wchar_t>>;
using JsonArray = std::vector<JsonValue, JsonAllocator<JsonValue>>;
using JsonMember = std::pair<std::wstring, JsonValue>;

// The members of an object, in key order: keys compared code unit by code unit, a shorter key
// before a longer one that begins with it; a key occurs once. Kept as one sorted list rather
// than a tree of nodes, since documents have a handful of members per object and thousands of
// objects. Works like a map for what the documents do with it.
class JsonObject {
 public:
  using List = std::vector<JsonMember, JsonAllocator<JsonMember>>;
  using iterator = List::iterator;
  using const_iterator = List::const_iterator;

  JsonObject() = default;
  // As a map would: of members with the same key, the first is kept.
  JsonObject(std::initializer_list<JsonMember> members);

  // The member's value, made null first when the key is new.
  JsonValue& operator[](std::wstring_view key);
  // Adds the member unless the key is there already; the member of that key and whether it was added.
  std::pair<iterator, bool> emplace(std::wstring_view key, const JsonValue& value);
  const_iterator find(std::wstring_view key) const;

  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }

 private:
  friend struct JsonReader;
  iterator LowerBound(std::wstring_view key);
  List members_;
};

enum class JsonKind { Null, String, Bool, Number, Array, Object };

struct JsonValue {
  std::variant<std::monostate, JsonString, bool, double, JsonArray, JsonObject> data;

  JsonKind Kind() const { return static_cast<JsonKind>(data.index()); }
  bool Is(JsonKind kind) const { return Kind() == kind; }

  // The member of an object, or null when this is no object or has no such member.
  const JsonValue* Member(std::wstring_view key) const;
  // Plain accessors: the value, or the caller's default when the kind differs.
  std::wstring String(const std::wstring& fallback = {}) const;
  double Number(double fallback) const;
  bool Bool(bool fallback) const;
  const JsonArray* Items() const;
};

// A string value of the given text.
JsonValue JsonText(std::wstring_view text);

// Documents nested deeper than this are refused: the update documents use a handful of levels,
// and without a limit a text of a few hundred thousand "[" would exhaust the stack.
inline constexpr int kJsonMaxDepth = 1000;

// The value of a document given as bytes (read up to the first NUL byte), or nothing when it
// is not one well-formed value with only whitespace around it.
std::optional<JsonValue> ParseJson(std::string_view text);
// The compact text of a value; all of it ASCII.
std::wstring StringifyJson(const JsonValue& value);

}  // namespace freshen
