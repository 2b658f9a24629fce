#include "launcher/report_rules.h"

#include <cwchar>
#include <cwctype>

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
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t best = accounts.size();
    for (size_t i = 0; i < accounts.size(); ++i) {
      if (accounts[i].empty() || !MatchesAt(text, at, accounts[i])) continue;
      if (best == accounts.size() || accounts[i].size() > accounts[best].size()) best = i;
    }
    if (best == accounts.size()) {
      out.push_back(text[at]);
      ++at;
    } else {
      out += L"account-" + std::to_wstring(best + 1);
      at += accounts[best].size();
    }
  }
  return out;
}

}  // namespace launcher
