#include "launcher/report_rules.h"

#include <cwchar>
#include <cwctype>
#include <string_view>

#include "launcher/stall_log_parse.h"
#include "shared/files.h"
#include "shared/text.h"

namespace launcher {

namespace {

wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool MatchesAt(const std::wstring& text, size_t at, const std::wstring& name) {
  if (text.size() - at < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Lower(text[at + i]) != Lower(name[i])) return false;
  }
  return true;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetterOrDigit(wchar_t c) { return std::iswalnum(c) != 0; }

// True when the `length` characters at `at` are a word of their own: no letter or digit
// touches them on either side.
bool StandsAlone(const std::wstring& text, size_t at, size_t length) {
  return (at == 0 || !IsLetterOrDigit(text[at - 1])) &&
         (at + length >= text.size() || !IsLetterOrDigit(text[at + length]));
}
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// The letters a word that names a secret may go on with ("RefreshToken_v2", "passwords").
bool IsWordPart(wchar_t c) { return IsDigit(c) || IsAsciiLetter(c) || c == L'_' || c == L'-'; }

// What a token, a ticket or a Base64 text is made of ('.' joins the parts of a web token).
bool IsTokenPart(wchar_t c) {
  return IsDigit(c) || IsAsciiLetter(c) || c == L'+' || c == L'/' || c == L'=' || c == L'_' || c == L'-' || c == L'.';
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsQuote(wchar_t c) { return c == L'"' || c == L'\''; }

// Where an unquoted value ends: at a space, a quote or a character that separates values.
bool EndsValue(wchar_t c) {
  return IsSpace(c) || IsQuote(c) || c == L'\r' || c == L'\n' || c == L',' || c == L';' || c == L'&' || c == L')' ||
         c == L']' || c == L'}' || c == L'<' || c == L'>';
}

// The words that name a secret; a word that holds one counts ("RefreshToken", "AuthTicket").
constexpr std::wstring_view kSecretWords[] = {L"token",   L"ticket", L"password", L"passwd",  L"secret", L"steamid",
                                              L"bearer",  L"cookie", L"refresh",  L"session", L"pwd",    L"pass",
                                              L"secure",  L"auth"};
// A value after a space alone counts as a secret from this length on ("token refresh" does not).
constexpr size_t kSpacedSecretLength = 16;
// A run after "=" or ":" counts as a secret from this length on when it holds a digit, and from
// twice that length in any case; times ("01:30:00") and short words stay.
constexpr size_t kSecretRunLength = 16;

bool WordAt(const std::wstring& text, size_t at, std::wstring_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The length of the separator at `at` between a key and its value: "=" or ":", or either
// written for a web address ("%3D", "%3A"); 0 when there is none.
size_t SeparatorLength(const std::wstring& text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == L'=' || text[at] == L':') return 1;
  if (WordAt(text, at, L"%3d") || WordAt(text, at, L"%3a")) return 3;
  return 0;
}

struct Span {
  size_t begin = 0;
  size_t end = 0;  // empty when begin == end
};

// The value a secret word at `at` introduces: after "=" or ":", or the quoted value of a
// "key" "value" line, or a long word after a space. Empty when there is none.
Span SecretValueAfterWord(const std::wstring& text, size_t at, size_t wordLength) {
  size_t k = at + wordLength;
  while (k < text.size() && IsWordPart(text[k])) ++k;
  const size_t wordEnd = k;
  const bool quotedKey = k < text.size() && IsQuote(text[k]);
  if (quotedKey) ++k;
  while (k < text.size() && IsSpace(text[k])) ++k;
  bool separated = false;
  if (const size_t separator = SeparatorLength(text, k); separator > 0) {
    separated = true;
    k += separator;
    while (k < text.size() && IsSpace(text[k])) ++k;
  } else if (quotedKey) {
    separated = k < text.size() && IsQuote(text[k]);  // "RefreshToken"  "value"
    if (!separated) return {};
  } else if (k == wordEnd) {
    return {};  // the word goes on with something else ("tokenizer(", "secret.")
  }
  if (k < text.size() && IsQuote(text[k])) {
    const wchar_t quote = text[k];
    Span value{k + 1, k + 1};
    while (value.end < text.size() && text[value.end] != quote && text[value.end] != L'\n') {
      // A quote escaped with a backslash is part of the value.
      value.end += text[value.end] == L'\\' && value.end + 1 < text.size() && text[value.end + 1] == quote ? 2 : 1;
    }
    return value;
  }
  Span value{k, k};
  while (value.end < text.size() && !EndsValue(text[value.end])) ++value.end;
  if (!separated && value.end - value.begin < kSpacedSecretLength) return {};
  // "Authorization: Bearer <token>": the scheme's name is followed by the secret itself.
  for (const std::wstring_view scheme : {std::wstring_view(L"bearer"), std::wstring_view(L"basic")}) {
    if (value.end - value.begin != scheme.size() || !WordAt(text, value.begin, scheme)) continue;
    size_t next = value.end;
    while (next < text.size() && IsSpace(text[next])) ++next;
    if (next == value.end) break;
    while (next < text.size() && !EndsValue(text[next])) ++next;
    value.end = next;
  }
  return value;
}

// A long hex or Base64 run that starts at `at` (just after "=" or ":" and any spaces or quote).
Span SecretRunAt(const std::wstring& text, size_t at) {
  size_t k = at;
  while (k < text.size() && (IsSpace(text[k]) || IsQuote(text[k]))) ++k;
  size_t end = k;
  bool digit = false;
  // "=" only pads the end of Base64: a run that goes on after one is a "key=value" pair, whose
  // key is no secret (its value is looked at from its own "=").
  while (end < text.size() && IsTokenPart(text[end]) && text[end] != L'=') {
    digit = digit || IsDigit(text[end]);
    ++end;
  }
  while (end < text.size() && text[end] == L'=') ++end;
  const size_t length = end - k;
  if ((length >= kSecretRunLength && digit) || length >= 2 * kSecretRunLength) return {k, end};
  return {};
}

size_t DigitRunEnd(const std::wstring& text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// The end of a Steam ID in one of its written forms starting at `at`; `at` when there is none.
size_t SteamIdEnd(const std::wstring& text, size_t at) {
  // 64-bit: 17 digits from 7656119, not part of a longer number.
  if (IsDigit(text[at]) && (at == 0 || !IsDigit(text[at - 1]))) {
    const size_t end = DigitRunEnd(text, at);
    if (end - at == 17 && text.compare(at, 7, L"7656119") == 0) return end;
    return at;
  }
  // "[U:1:22202]", "[U:1:22202:0]", "U:1:22202", in any case.
  const bool bracket = text[at] == L'[';
  const size_t u = bracket ? at + 1 : at;
  if (u + 4 < text.size() && Lower(text[u]) == L'u' && text[u + 1] == L':' && IsDigit(text[u + 2]) &&
      text[u + 3] == L':' && (bracket || at == 0 || !IsLetterOrDigit(text[at - 1]))) {
    size_t end = DigitRunEnd(text, u + 4);
    if (end == u + 4) return at;
    if (end + 1 < text.size() && text[end] == L':' && IsDigit(text[end + 1])) end = DigitRunEnd(text, end + 1);
    if (!bracket) return end < text.size() && IsLetterOrDigit(text[end]) ? at : end;
    if (end < text.size() && text[end] == L']') return end + 1;
    return at;
  }
  // "STEAM_0:1:11101"
  if (WordAt(text, at, L"steam_") && at + 10 < text.size() && IsDigit(text[at + 6]) && text[at + 7] == L':' &&
      IsDigit(text[at + 8]) && text[at + 9] == L':') {
    const size_t end = DigitRunEnd(text, at + 10);
    if (end > at + 10) return end;
  }
  return at;
}

// "[2026-12-14 01:30:00] GameAction [AppID 604118, ActionID 3]" and the wait the line reports,
// rebuilt from what the stall check reads of it: nothing else of the line comes along.
std::wstring RebuiltConsoleLine(const std::wstring& line, const GameActionEntry& entry) {
  wchar_t stamp[64] = {};
  std::swprintf(stamp, 64, L"[%04d-%02d-%02d %02d:%02d:%02d] ", entry.year, entry.month, entry.day, entry.hour,
                entry.minute, entry.second);
  constexpr std::wstring_view kAction = L" ActionID ";
  constexpr size_t kLongestAction = 10;
  const size_t at = line.rfind(kGameActionStart) + kGameActionStart.size();
  std::wstring action = L"?";
  if (line.compare(at, kAction.size(), kAction) == 0) {
    const size_t digits = at + kAction.size();
    const size_t end = DigitRunEnd(line, digits);
    if (end > digits && end - digits <= kLongestAction) action = line.substr(digits, end - digits);
  }
  std::wstring rebuilt = stamp + std::wstring(kGameActionStart) + kAction.data() + action + L"]";
  const std::wstring_view wait = GameActionWait(line);
  if (!wait.empty()) rebuilt += L" : " + std::wstring(wait);
  return rebuilt;
}

// "Mon Dec 14 01:30:00 2026 UTC" for the time a service-log line's stamp gives.
std::wstring ServiceStamp(int64_t seconds) {
  constexpr const wchar_t* kWeekdays[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
  constexpr const wchar_t* kMonthNames[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                            L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t inDay = seconds - days * 86400;
  // Civil date from days since 1970-01-01, the year shifted to start in March.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  wchar_t stamp[64] = {};
  std::swprintf(stamp, 64, L"%ls %ls %02d %02d:%02d:%02d %04d UTC", kWeekdays[weekday], kMonthNames[month - 1], day,
                static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60), year);
  return stamp;
}

std::wstring TwoDigits(int value) {
  wchar_t buffer[8] = {};
  std::swprintf(buffer, 8, L"%02d", value);
  return buffer;
}

}  // namespace

std::wstring ReportFileName(int year, int month, int day, int hour, int minute, int copy) {
  const std::wstring copyMark = copy > 1 ? L" (" + std::to_wstring(copy) + L")" : L"";
  return L"Velmora Dodududi problem report " + std::to_wstring(year) + L"-" + TwoDigits(month) + L"-" +
         TwoDigits(day) + L" " + TwoDigits(hour) + TwoDigits(minute) + copyMark + L".zip";
}

std::wstring DecodeReportText(const std::string& bytes) {
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) return shared::DecodeTextBytes(bytes);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return shared::Utf8ToWideReplacing(bytes.substr(3));
  return shared::Utf8ToWideReplacing(bytes);
}

uint64_t TailStart(uint64_t size, uint64_t limit) { return size > limit ? size - limit : 0; }

std::string DropCutFirstLine(const std::string& tail, bool startsAtFileBeginning) {
  if (startsAtFileBeginning) return tail;
  const size_t lineEnd = tail.find('\n');
  if (lineEnd == std::string::npos) return tail;
  return tail.substr(lineEnd + 1);
}

std::string SteamLogEntryName(int character, const std::string& fileName) {
  const std::string folder = character <= 1 ? "computer" : "VelmoraAccount" + std::to_string(character);
  return "steam-logs/" + folder + "/" + fileName;
}

std::vector<std::wstring> DistinctAccountNames(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> distinct;
  for (const std::wstring& name : names) {
    if (name.empty()) continue;
    bool known = false;
    for (const std::wstring& seen : distinct) known = known || SameNoCase(seen, name);
    if (!known) distinct.push_back(name);
  }
  return distinct;
}

std::wstring HideAccountNames(const std::wstring& text, const std::vector<std::wstring>& accounts) {
  return HideNames(text, {{}, accounts, {}});
}

std::vector<std::wstring> PersonasBesides(const std::vector<std::wstring>& personas,
                                          const std::vector<std::wstring>& characterNames) {
  std::vector<std::wstring> kept = personas;
  for (std::wstring& persona : kept) {
    for (const std::wstring& name : characterNames) {
      if (!name.empty() && SameNoCase(persona, name)) persona.clear();
    }
  }
  return kept;
}

std::wstring HideNames(const std::wstring& text, const HiddenNames& names) {
  struct Alias {
    const std::wstring* name;
    std::wstring alias;
    bool wholeWord;  // the user's texts are paths and parts of paths; the Steam names are words
  };
  std::vector<Alias> aliases;
  for (const std::wstring& name : names.userTexts) aliases.push_back({&name, kHiddenUser, false});
  for (size_t i = 0; i < names.accounts.size(); ++i) {
    aliases.push_back({&names.accounts[i], L"account-" + std::to_wstring(i + 1), true});
  }
  for (size_t i = 0; i < names.personas.size(); ++i) {
    aliases.push_back({&names.personas[i], L"persona-" + std::to_wstring(i + 1), true});
  }
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const Alias* best = nullptr;
    for (const Alias& alias : aliases) {
      if (alias.name->empty() || !MatchesAt(text, at, *alias.name)) continue;
      if (alias.wholeWord && !StandsAlone(text, at, alias.name->size())) continue;
      if (!best || alias.name->size() > best->name->size()) best = &alias;
    }
    if (!best) {
      out.push_back(text[at]);
      ++at;
    } else {
      out += best->alias;
      at += best->name->size();
    }
  }
  return out;
}

std::vector<std::wstring> SteamAccountIds(const std::wstring& text) {
  constexpr uint64_t kFirstSteamId = 76561197960265728;
  std::vector<std::wstring> ids;
  size_t at = 0;
  while (at < text.size()) {
    if (!IsDigit(text[at])) {
      ++at;
      continue;
    }
    const size_t end = DigitRunEnd(text, at);
    if (SteamIdEnd(text, at) == end) {
      const uint64_t id = std::wcstoull(text.substr(at, end - at).c_str(), nullptr, 10);
      if (id > kFirstSteamId && id - kFirstSteamId <= 0xFFFFFFFFu) {
        const std::wstring account = std::to_wstring(id - kFirstSteamId);
        bool known = false;
        for (const std::wstring& seen : ids) known = known || seen == account;
        if (!known) ids.push_back(account);
      }
    }
    at = end;
  }
  return ids;
}

std::wstring HideSteamIds(const std::wstring& text, const std::vector<std::wstring>& accountIds) {
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = SteamIdEnd(text, at);
    if (end > at) {
      out += kHiddenSteamId;
      at = end;
    } else if (IsDigit(text[at])) {
      // A known account's number standing alone goes ("userdata\22202\"); any other number is
      // copied whole, so that no Steam ID is found inside it.
      const size_t runEnd = DigitRunEnd(text, at);
      bool account = false;
      for (const std::wstring& id : accountIds) account = account || text.compare(at, runEnd - at, id) == 0;
      if (account) {
        out += kHiddenSteamId;
      } else {
        out.append(text, at, runEnd - at);
      }
      at = runEnd;
    } else {
      out.push_back(text[at]);
      ++at;
    }
  }
  return out;
}

std::wstring HideSecrets(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    Span secret;
    for (const std::wstring_view word : kSecretWords) {
      if (!WordAt(text, at, word)) continue;
      secret = SecretValueAfterWord(text, at, word.size());
      break;
    }
    if (secret.end == secret.begin) {
      const size_t separator = SeparatorLength(text, at);
      if (separator > 0) secret = SecretRunAt(text, at + separator);
    }
    if (secret.end > secret.begin) {
      out.append(text, at, secret.begin - at);
      out += kHiddenSecret;
      at = secret.end;
    } else {
      out.push_back(text[at]);
      ++at;
    }
  }
  return out;
}

std::wstring ScrubText(const std::wstring& text, const HiddenNames& names) {
  // Secrets first: a "<steam-id>" put into a secret's value would end it early and let its tail through.
  return HideNames(HideSteamIds(HideSecrets(text), names.accountIds), names);
}

std::wstring LeftOutLinesText(size_t count) {
  return std::to_wstring(count) + (count == 1 ? L" other line left out" : L" other lines left out");
}

KeptSteamLines KeepStallCheckLines(const std::wstring& log, SteamLogKind kind, const HiddenNames& names) {
  KeptSteamLines kept;
  size_t begin = 0;
  while (begin < log.size()) {
    const size_t feed = log.find(L'\n', begin);
    const size_t end = feed == std::wstring::npos ? log.size() : feed;
    std::wstring line = log.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty()) continue;
    // Only what the stall check reads of a line is carried, rebuilt, so that nothing written
    // around it comes along; the names are hidden in case one is made of those very words.
    std::wstring rebuilt;
    if (kind == SteamLogKind::Console) {
      const GameActionEntry entry = ParseGameActionLine(line);
      if (entry.found) rebuilt = RebuiltConsoleLine(line, entry);
    } else {
      const std::vector<int64_t> times = ServiceLogTimes(line);
      if (times.size() == 1) rebuilt = ServiceStamp(times.front());
    }
    if (rebuilt.empty()) {
      ++kept.leftOut;
      continue;
    }
    kept.text += ScrubText(rebuilt, names) + L"\r\n";
    ++kept.kept;
  }
  kept.text += LeftOutLinesText(kept.leftOut) + L"\r\n";
  return kept;
}

}  // namespace launcher
