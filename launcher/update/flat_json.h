#pragma once
// A strict reader of the one kind of JSON the launcher reads from the network: a single flat
// object whose members are strings, numbers, true, false or null. What another reader might
// take in one way and this one in another is refused outright: a name given twice, bytes after
// the object, text that is not UTF-8, a lone surrogate, a control character inside a string.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct FlatJsonMember {
  enum class Kind { String, Number, True, False, Null };
  std::string name;  // UTF-8, escapes resolved
  Kind kind = Kind::Null;
  std::string text;  // a string's value (UTF-8, escapes resolved), or a number as written
  bool isInteger = false;  // a number without fraction or exponent that fits in 63 bits
  int64_t integer = 0;
};

struct FlatJson {
  std::vector<FlatJsonMember> members;  // in the order of the text
  // The member called `name`, or null.
  const FlatJsonMember* Find(std::string_view name) const;
};

// Reads `bytes` as one flat object into `json`. Gives an empty text when it could, otherwise
// what was wrong and where (for the log), with `json` then left empty.
std::string ReadFlatJson(std::string_view bytes, FlatJson* json);

}  // namespace launcher
