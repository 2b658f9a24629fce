// Fuzz target: the launcher's release document as the network gives it, through the real
// envelope split, the strict flat JSON reader and the document reader. What the reader takes
// must hold together: no name twice, texts that are UTF-8, and the same members when written
// out again and read back; a document that reads has every member in its form.

#include <windows.h>

#include <array>
#include <string>

#include "fuzz/engine/runner.h"
#include "launcher/update/flat_json.h"
#include "launcher/update/release_document.h"

using namespace launcher;

namespace {

// MultiByteToWideChar with MB_ERR_INVALID_CHARS returns 0 on an invalid sequence. It also fails
// for a length of 0, so the empty text is accepted before the call is made.
bool IsUtf8(const std::string& text) {
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0) > 0;
}

std::string Quoted(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Written(const FlatJson& json) {
  std::string out = "{";
  for (const FlatJsonMember& member : json.members) {
    // A comma goes before every member but the first; until the first member is added, out holds
    // only the opening brace.
    if (out.size() > 1) out += ",";
    out += Quoted(member.name) + ":";
    switch (member.kind) {
      case FlatJsonMember::Kind::String: out += Quoted(member.text); break;
      // A number is written back as the text it was read from, so the round trip can compare
      // isInteger and integer exactly.
      case FlatJsonMember::Kind::Number: out += member.text; break;
      case FlatJsonMember::Kind::True: out += "true"; break;
      case FlatJsonMember::Kind::False: out += "false"; break;
      case FlatJsonMember::Kind::Null: out += "null"; break;
    }
  }
  return out + "}";
}

std::string CheckJson(std::string_view input) {
  FlatJson json;
  // A refused document must leave the member list empty; if it does, the refusal itself is not a
  // failure.
  if (!ReadFlatJson(input, &json).empty()) return json.members.empty() ? "" : "a refused document left members";
  for (size_t i = 0; i < json.members.size(); ++i) {
    const FlatJsonMember& member = json.members[i];
    if (!IsUtf8(member.name) || !IsUtf8(member.text)) return "a text that is not UTF-8";
    // Each name is compared with every earlier one, which is quadratic in the member count; the
    // 8192-byte input limit keeps that small.
    for (size_t j = 0; j < i; ++j) {
      if (json.members[j].name == member.name) return "a name twice";
    }
  }
  FlatJson again;
  // Writing the members out and reading them again must give the same members, in the same order,
  // equal field by field.
  if (!ReadFlatJson(Written(json), &again).empty()) return "written out again, it does not read";
  if (again.members.size() != json.members.size()) return "written out again, members differ";
  for (size_t i = 0; i < json.members.size(); ++i) {
    const FlatJsonMember& a = json.members[i];
    const FlatJsonMember& b = again.members[i];
    if (a.name != b.name || a.kind != b.kind || a.text != b.text || a.isInteger != b.isInteger ||
        a.integer != b.integer) {
      return "written out again, member " + std::to_string(i) + " differs";
    }
  }
  return {};
}

std::string CheckRelease(std::string_view document) {
  LauncherRelease release;
  if (!ReadLauncherRelease(document, &release).empty()) return {};
  std::array<uint32_t, 3> parts{};
  int64_t expires = 0;
  if (!ParseVersion(release.version, &parts)) return "a version that does not parse was taken";
  if (!ParseUtcTime(release.expires, &expires)) return "an expiry that does not parse was taken";
  if (release.setupSize <= 0) return "a setup size of 0 or less was taken";
  if (release.setupSha256.size() != 64) return "a digest of another length was taken";
  if (release.setupUrl.rfind("https://", 0) != 0) return "an address that is not https was taken";
  return {};
}

std::string Check(const std::string& input) {
  // The whole input is checked as flat JSON and then as a release document. When it also splits as
  // an envelope, the document inside must be strictly shorter and pass the same release checks.
  if (std::string problem = CheckJson(input); !problem.empty()) return problem;
  if (std::string problem = CheckRelease(input); !problem.empty()) return problem;
  ReleaseSignature signature{};
  std::string_view document;
  if (SplitReleaseEnvelope(input, &signature, &document)) {
    if (document.size() >= input.size()) return "the document is not shorter than its envelope";
    return CheckRelease(document);
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"launcher_release";
  target.check = Check;
  target.dictionary = {"{", "}", "\"", ":", ",", "\\u", "\\ud83d\\ude00", "\\\"", "true", "false", "null", "-0",
                       "1e5", "9223372036854775808", "\"version\"", "\"setupSize\"", "\"expires\"",
                       "\"2027-01-01T00:00:00Z\"", "\"1.2.0\"", "https://", "\xc3\xa9", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                       "VelmoraDodududi-Signature: ", "\n"};
  target.maxLength = 8192;
  // Every 16th input is also run repeated to 1048576 bytes.
  target.amplifiedLength = 1 << 20;
  return fuzz::RunFuzzer(target, argc, argv);
}
