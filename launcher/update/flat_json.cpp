/*
 * Parses a single flat JSON object into named members. Values may only be strings, numbers, true,
 * false or null; nesting, duplicate names, malformed UTF-8 and trailing bytes are refused. A
 * Reader walks the bytes once: ReadObject reads each name with ReadString and each value with
 * ReadValue. Every failure goes through Fail, which keeps only the first problem together with its
 * byte offset. ReadFlatJson runs the walk and then hands back either the whole result or an empty
 * object plus the problem text.
 */
#include "launcher/update/flat_json.h"

#include <limits>

namespace launcher {

namespace {

// One pass over the bytes; the first problem ends it.
struct Reader {
  std::string_view bytes;
  // Offset of the next unread byte. Every read advances it, and Fail reports it.
  size_t at = 0;
  std::string problem;

  // Only the first call records its text, so failures reported while unwinding cannot hide the
  // cause. It always returns false, so callers can return its result directly.
  bool Fail(const char* what) {
    if (problem.empty()) problem = std::string(what) + " at byte " + std::to_string(at);
    return false;
  }
  bool AtEnd() const { return at >= bytes.size(); }
  // Does no bounds check, so callers test AtEnd first.
  unsigned char Peek() const { return static_cast<unsigned char>(bytes[at]); }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at;
  }

  bool Expect(char c, const char* what) {
    SkipSpace();
    if (AtEnd() || bytes[at] != c) return Fail(what);
    ++at;
    return true;
  }

  // For example, U+00E9 gives 0xC3 0xA9, and U+1F600 takes the four-byte branch.
  static void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // One UTF-8 sequence, copied as it is: the shortest form only, no surrogates, nothing past
  // U+10FFFF.
  bool CopyUtf8(std::string& out) {
    const unsigned char lead = Peek();
    int length = 0;
    uint32_t code = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0x80–0xBF are continuation
    // bytes. Leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return Fail("bad UTF-8");
    }
    // Checks that the whole sequence lies inside the buffer before reading its continuation bytes.
    if (bytes.size() - at < static_cast<size_t>(length)) return Fail("bad UTF-8");
    for (int i = 1; i < length; ++i) {
      const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return Fail("bad UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    // For example, E0 80 80 decodes to 0 and is overlong. ED A0 80 gives 0xD800, a surrogate. F4
    // 90 80 80 gives 0x110000, which is past the end. All three are refused.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return Fail("bad UTF-8");
    // The bytes are copied as they stand, with no re-encoding.
    out.append(bytes.substr(at, length));
    at += length;
    return true;
  }

  bool ReadHex4(uint32_t* value) {
    // Fails when fewer than four bytes are left, without moving at.
    if (bytes.size() - at < 4) return Fail("a short \\u escape");
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = bytes[at + i];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return Fail("a bad \\u escape");
      *value = *value * 16 + digit;
    }
    at += 4;
    return true;
  }

  // After the backslash of "\u": one character, a surrogate pair taken together.
  bool ReadUnicodeEscape(std::string& out) {
    uint32_t code = 0;
    if (!ReadHex4(&code)) return false;
    // A low surrogate cannot start a character.
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (bytes.substr(at, 2) != "\\u") return Fail("a lone high surrogate");
      at += 2;
      uint32_t low = 0;
      if (!ReadHex4(&low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone high surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
    return true;
  }

  bool ReadString(std::string& out) {
    SkipSpace();
    if (AtEnd() || bytes[at] != '"') return Fail("a string was expected");
    ++at;
    for (;;) {
      if (AtEnd()) return Fail("an unclosed string");
      const unsigned char c = Peek();
      if (c == '"') {
        ++at;
        return true;
      }
      // Raw bytes below 0x20 are refused inside a string; they may only come as escapes.
      if (c < 0x20) return Fail("a control character in a string");
      // CopyUtf8 checks the whole sequence and moves at itself.
      if (c >= 0x80) {
        if (!CopyUtf8(out)) return false;
        continue;
      }
      ++at;
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (AtEnd()) return Fail("an unclosed string");
      const char e = bytes[at++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          if (!ReadUnicodeEscape(out)) return false;
          break;
        // Steps back so the reported offset points at the escape letter.
        default: --at; return Fail("a bad escape");
      }
    }
  }

  bool Digits() {
    const size_t from = at;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++at;
    return at > from;
  }

  bool ReadNumber(FlatJsonMember& member) {
    const size_t from = at;
    bool plain = true;
    if (!AtEnd() && bytes[at] == '-') ++at;
    // A minus must be followed by a digit. A leading plus, or a bare dot, fails here.
    if (AtEnd() || Peek() < '0' || Peek() > '9') return Fail("a bad number");
    if (bytes[at] == '0') {
      ++at;
      // "01" is no JSON number.
      if (!AtEnd() && Peek() >= '0' && Peek() <= '9') return Fail("a number with a leading zero");
    } else {
      Digits();
    }
    // A fraction or exponent makes the number not plain, so only its text is kept.
    if (!AtEnd() && bytes[at] == '.') {
      ++at;
      plain = false;
      if (!Digits()) return Fail("a bad number");
    }
    if (!AtEnd() && (bytes[at] == 'e' || bytes[at] == 'E')) {
      ++at;
      plain = false;
      if (!AtEnd() && (bytes[at] == '+' || bytes[at] == '-')) ++at;
      if (!Digits()) return Fail("a bad number");
    }
    member.kind = FlatJsonMember::Kind::Number;
    member.text = std::string(bytes.substr(from, at - from));
    if (plain) {
      // Exactly, or not at all: a number too long for 63 bits is no integer here.
      const bool negative = member.text[0] == '-';
      uint64_t value = 0;
      bool fits = true;
      for (size_t i = negative ? 1 : 0; i < member.text.size(); ++i) {
        const uint64_t digit = member.text[i] - '0';
        // Checks that value * 10 + digit would stay at or below INT64_MAX. For example, value
        // 922337203685477580 with digit 8 meets the bound 922337203685477579 and does not fit,
        // while digit 7 fits. The negative side has the same bound.
        if (value > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / 10) {
          fits = false;
          break;
        }
        value = value * 10 + digit;
      }
      // A number that does not fit keeps its text, with isInteger false and integer 0.
      member.isInteger = fits;
      member.integer = fits ? (negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value)) : 0;
    }
    return true;
  }

  bool ReadWord(std::string_view word, FlatJsonMember::Kind kind, FlatJsonMember& member) {
    // Matches only the exact word. In "truex" the x is left over, so the object then fails on a
    // missing comma.
    if (bytes.substr(at, word.size()) != word) return Fail("an unknown value");
    at += word.size();
    member.kind = kind;
    return true;
  }

  bool ReadValue(FlatJsonMember& member) {
    SkipSpace();
    if (AtEnd()) return Fail("a value was expected");
    // The value's kind is chosen by its first byte. Anything else goes to ReadNumber, which
    // refuses what is no number.
    switch (bytes[at]) {
      case '"': member.kind = FlatJsonMember::Kind::String; return ReadString(member.text);
      case 't': return ReadWord("true", FlatJsonMember::Kind::True, member);
      case 'f': return ReadWord("false", FlatJsonMember::Kind::False, member);
      case 'n': return ReadWord("null", FlatJsonMember::Kind::Null, member);
      case '{':
      // Object and array values are refused, which keeps the result flat.
      case '[': return Fail("a nested value");
      default: return ReadNumber(member);
    }
  }

  bool ReadObject(FlatJson& json) {
    if (!Expect('{', "an object was expected")) return false;
    SkipSpace();
    // "{}" is accepted and gives no members.
    if (!AtEnd() && bytes[at] == '}') {
      ++at;
      return true;
    }
    for (;;) {
      FlatJsonMember member;
      if (!ReadString(member.name)) return false;
      // A name twice could mean the first to one reader and the last to another.
      if (json.Find(member.name)) return Fail("a name given twice");
      if (!Expect(':', "a colon was expected") || !ReadValue(member)) return false;
      json.members.push_back(std::move(member));
      SkipSpace();
      if (AtEnd()) return Fail("an unclosed object");
      if (bytes[at] == '}') {
        ++at;
        return true;
      }
      if (!Expect(',', "a comma was expected")) return false;
    }
  }
};

}  // namespace

const FlatJsonMember* FlatJson::Find(std::string_view name) const {
  for (const FlatJsonMember& member : members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

std::string ReadFlatJson(std::string_view bytes, FlatJson* json) {
  Reader reader{bytes};
  FlatJson read;
  bool ok = reader.ReadObject(read);
  if (ok) {
    reader.SkipSpace();
    if (!reader.AtEnd()) ok = reader.Fail("bytes after the object");
  }
  *json = ok ? std::move(read) : FlatJson{};
  return ok ? std::string() : reader.problem;
}

}  // namespace launcher
