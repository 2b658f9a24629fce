/*
 * Turns the bytes the update server sends into a checked LauncherRelease and decides whether it is
 * offered. SplitReleaseEnvelope peels off the signature line, ReadLauncherRelease takes the strict
 * flat JSON apart and checks the form of every member, and JudgeRelease then weighs the result
 * against the running version, the refused version, the clock and the size cap. The date, time,
 * version and Base64 readers are pure functions with no state, so each can be called alone.
 */
#include "launcher/update/release_document.h"

#include "launcher/update/flat_json.h"

namespace launcher {

namespace {

// Compared byte for byte at the very start of the envelope; the signature line runs from here to
// the first line feed.
constexpr std::string_view kSignatureLinePrefix = "VelmoraDodududi-Signature: ";
// Longer addresses are refused before their characters are looked at.
constexpr size_t kUrlCap = 2048;

// Gives -1 for '=' and for every character outside the alphabet, so padding is only accepted where
// DecodeBase64 expects it.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Callers pass only digits checked by AllDigits, at most nine of them, so the value always fits in
// an int.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
int64_t DaysFromEpoch(int year, int month, int day) {
  // Counts years from March so that a leap day falls at the end of the year. Trace for 1970-01-01:
  // y=1969, era=4, yearOfEra=369, monthFromMarch=10, dayOfYear=306, dayOfEra=135080, and
  // 4*146097+135080-719468 gives 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int monthFromMarch = month > 2 ? month - 3 : month + 9;
  const int dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
}

bool ReadDate(std::string_view text, int* year, int* month, int* day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!AllDigits(text.substr(0, 4)) || !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) return false;
  *year = Number(text.substr(0, 4));
  *month = Number(text.substr(5, 2));
  *day = Number(text.substr(8, 2));
  // The year must be 1970 or later, which keeps every division in DaysFromEpoch on non-negative
  // values; 2000-02-29 passes and 2100-02-29 does not.
  return *year >= 1970 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= DaysInMonth(*year, *month);
}

bool IsLowerHex(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// An https address with a host, nothing a request line or a log line could be bent by.
bool IsSetupUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() > kUrlCap || url.substr(0, kScheme.size()) != kScheme) return false;
  const size_t slash = url.find('/', kScheme.size());
  if (slash == kScheme.size() || slash == std::string_view::npos) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F || c == '\\') return false;
  }
  return true;
}

const FlatJsonMember* StringMember(const FlatJson& json, const char* name, std::string* problem) {
  const FlatJsonMember* member = json.Find(name);
  if (!member || member->kind != FlatJsonMember::Kind::String) {
    // Only the first problem is kept, so the message names the first member in table order that is
    // missing or has the wrong type.
    if (problem->empty()) *problem = std::string("\"") + name + "\" is missing or not a text";
    return nullptr;
  }
  return member;
}

}  // namespace

bool DecodeBase64(std::string_view text, std::string* bytes) {
  bytes->clear();
  // Example: "TWE=" has one padding character; its group decodes to 'M', 'a' and 0, and the final
  // resize drops the 0, leaving "Ma".
  if (text.empty() || text.size() % 4 != 0) return false;
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      const size_t at = i + j;
      // Only the last one or two positions may be '='; an '=' anywhere earlier goes through
      // Base64Value and fails.
      const bool isPadding = at >= text.size() - padding;
      const int value = isPadding ? (text[at] == '=' ? 0 : -1) : Base64Value(text[at]);
      if (value < 0) return false;
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    bytes->push_back(static_cast<char>(group >> 16));
    bytes->push_back(static_cast<char>((group >> 8) & 0xFF));
    bytes->push_back(static_cast<char>(group & 0xFF));
  }
  bytes->resize(bytes->size() - padding);
  return true;
}

bool SplitReleaseEnvelope(std::string_view envelope, ReleaseSignature* signature, std::string_view* document) {
  if (envelope.substr(0, kSignatureLinePrefix.size()) != kSignatureLinePrefix) return false;
  const size_t end = envelope.find('\n');
  if (end == std::string_view::npos) return false;
  std::string raw;
  // A 64-byte signature is 88 Base64 characters ending in "=="; a carriage return before the line
  // feed makes the decoding fail.
  if (!DecodeBase64(envelope.substr(kSignatureLinePrefix.size(), end - kSignatureLinePrefix.size()), &raw) ||
      raw.size() != signature->size()) {
    return false;
  }
  for (size_t i = 0; i < raw.size(); ++i) (*signature)[i] = static_cast<unsigned char>(raw[i]);
  *document = envelope.substr(end + 1);
  return true;
}

bool ParseVersion(std::string_view text, std::array<uint32_t, 3>* parts) {
  for (size_t i = 0; i < 3; ++i) {
    const size_t dot = i < 2 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    const std::string_view part = text.substr(0, dot);
    // No sign, no spaces, no leading zeros: one text for each version.
    if (!AllDigits(part) || part.size() > 9 || (part.size() > 1 && part[0] == '0')) return false;
    (*parts)[i] = static_cast<uint32_t>(Number(part));
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return true;
}

int CompareVersions(std::string_view a, std::string_view b) {
  std::array<uint32_t, 3> left{}, right{};
  ParseVersion(a, &left);
  ParseVersion(b, &right);
  // std::array compares element by element, so the major number decides first, then the minor,
  // then the patch.
  return left < right ? -1 : (left > right ? 1 : 0);
}

bool IsCalendarDate(std::string_view text) {
  int year = 0, month = 0, day = 0;
  return ReadDate(text, &year, &month, &day);
}

bool ParseUtcTime(std::string_view text, int64_t* seconds) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z') return false;
  if (!ReadDate(text.substr(0, 10), &year, &month, &day)) return false;
  const std::string_view h = text.substr(11, 2), m = text.substr(14, 2), s = text.substr(17, 2);
  if (!AllDigits(h) || !AllDigits(m) || !AllDigits(s)) return false;
  const int hour = Number(h), minute = Number(m), second = Number(s);
  // A leap second (60) is refused. Example: "1970-01-02T00:00:01Z" gives 1*86400+1 = 86401.
  if (hour > 23 || minute > 59 || second > 59) return false;
  *seconds = DaysFromEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

std::string ReadLauncherRelease(std::string_view document, LauncherRelease* release) {
  FlatJson json;
  std::string problem = ReadFlatJson(document, &json);
  if (!problem.empty()) return "the document is no flat JSON object: " + problem;
  LauncherRelease read;
  // Pointers to members let one loop fill every text field; each name is looked up even after a
  // failure, so the text fields are set from every member that is present.
  const struct {
    const char* name;
    std::string LauncherRelease::*field;
  } kTexts[] = {
      {"product", &LauncherRelease::product},   {"channel", &LauncherRelease::channel},
      {"version", &LauncherRelease::version},   {"released", &LauncherRelease::released},
      {"expires", &LauncherRelease::expires},   {"setupUrl", &LauncherRelease::setupUrl},
      {"setupSha256", &LauncherRelease::setupSha256}, {"notes", &LauncherRelease::notes},
  };
  for (const auto& text : kTexts) {
    const FlatJsonMember* member = StringMember(json, text.name, &problem);
    if (member) read.*text.field = member->text;
  }
  if (!problem.empty()) return problem;
  const FlatJsonMember* size = json.Find("setupSize");
  // Only a number the reader marked as a whole number that fits in 63 bits is accepted, so "1.0"
  // and "1e6" are refused.
  if (!size || size->kind != FlatJsonMember::Kind::Number || !size->isInteger || size->integer <= 0) {
    return "\"setupSize\" is missing or not a whole number above 0";
  }
  read.setupSize = size->integer;
  std::array<uint32_t, 3> parts{};
  int64_t seconds = 0;
  // The form of each text is checked only once all members are known to be there; `release` is
  // written only when every check passes.
  if (!ParseVersion(read.version, &parts)) return "\"version\" is not three numbers";
  if (!IsCalendarDate(read.released)) return "\"released\" is no date";
  if (!ParseUtcTime(read.expires, &seconds)) return "\"expires\" is no UTC time";
  if (!IsSetupUrl(read.setupUrl)) return "\"setupUrl\" is no https address";
  if (!IsLowerHex(read.setupSha256, 64)) return "\"setupSha256\" is not 64 lower-case hexadecimal digits";
  *release = std::move(read);
  return {};
}

std::string JudgeRelease(const LauncherRelease& release, const ReleaseJudgement& judgement) {
  if (release.product != kUpdateProduct) return "the document is for another product";
  if (release.channel != kUpdateChannel) return "the document is for another channel";
  // Equal or older is never offered: nobody can take the player back to a version with faults
  // that a later one mended.
  if (CompareVersions(release.version, judgement.runningVersion) <= 0) {
    return "version " + release.version + " is not newer than the running " + judgement.runningVersion;
  }
  if (!judgement.refusedVersion.empty() && release.version == judgement.refusedVersion) {
    return "version " + release.version + " had to be put back once and is not offered again";
  }
  // An old document held back by someone in between would keep the player on a version forever.
  int64_t expires = 0;
  // A document whose expiry equals `now` exactly already counts as expired.
  if (!ParseUtcTime(release.expires, &expires) || expires <= judgement.now) {
    return "the document expired at " + release.expires;
  }
  // The cap is checked here, before any download starts.
  if (release.setupSize > kSetupSizeCap) {
    return "the setup's size " + std::to_string(release.setupSize) + " is over the cap of " +
           std::to_string(kSetupSizeCap);
  }
  return {};
}

}  // namespace launcher
