#pragma once
// The small JSON layer of the update utility: a value tree over wide strings, a parser that
// takes the documents' bytes and a writer that produces the compact text of stored documents.
// It departs from the JSON standard where the documents rely on it (see json.cpp).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace freshen {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
// Keys in code-unit order, a shorter key before a longer one that begins with it.
using JsonObject = std::map<std::wstring, JsonValue>;

enum class JsonKind { Null, String, Bool, Number, Array, Object };

struct JsonValue {
  std::variant<std::monostate, std::wstring, bool, double, JsonArray, JsonObject> data;

  JsonKind Kind() const { return static_cast<JsonKind>(data.index()); }
  bool Is(JsonKind kind) const { return Kind() == kind; }

  // The member of an object, or null when this is no object or has no such member.
  const JsonValue* Member(const std::wstring& key) const;
  // Plain accessors: the value, or the caller's default when the kind differs.
  std::wstring String(const std::wstring& fallback = {}) const;
  double Number(double fallback) const;
  bool Bool(bool fallback) const;
  const JsonArray* Items() const;
};

// Documents nested deeper than this are refused: the update documents use a handful of levels,
// and without a limit a text of a few hundred thousand "[" would exhaust the stack.
inline constexpr int kJsonMaxDepth = 1000;

// The value of a document given as bytes (read up to the first NUL byte), or nothing when it
// is not one well-formed value with only whitespace around it.
std::optional<JsonValue> ParseJson(std::string_view text);
// The compact text of a value; all of it ASCII.
std::wstring StringifyJson(const JsonValue& value);

}  // namespace freshen
