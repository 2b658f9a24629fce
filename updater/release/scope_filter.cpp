/*
 * Turns a "/scope:" word into a list of file name patterns and tests relative release paths
 * against them through a small wildcard matcher. An unknown word gives no filter, and with no
 * filter every path passes.
 */
#include "updater/release/scope_filter.h"

namespace freshen {
namespace {

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// "?" is any one character, "*" any run (also none); letters match either case (ASCII only).
bool MatchesPattern(const std::wstring& pattern, const std::wstring& text) {
  size_t p = 0, t = 0;
  // starP is the last "*" seen, and starT is the text position up to which that star has absorbed
  // characters. On a mismatch the star takes one more character and matching resumes after it. For
  // "Cloister*.exe" against "CloisterX.exe", the "." mismatches "X", so t becomes 9 and ".exe"
  // then matches.
  size_t starP = std::wstring::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == L'?' || LowerAscii(pattern[p]) == LowerAscii(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::wstring::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace

ScopeFilter ScopeFilterFor(const std::wstring& scope) {
  // "core" and "full" select all three groups, "meta" selects the language and preset files, and
  // "lang" or "tmpl" selects one group each.
  const bool core = scope == L"core" || scope == L"full";
  const bool lang = core || scope == L"lang" || scope == L"meta";
  const bool tmpl = core || scope == L"tmpl" || scope == L"meta";
  // Any other word yields no filter, so every file is scanned.
  if (!core && !lang && !tmpl) return std::nullopt;
  std::vector<std::wstring> patterns;
  if (core) {
    patterns = {L"32\\ClstDll.dll", L"32\\ClstSvc.exe", L"64\\ClstDll.dll", L"DrvCtl.exe", L"Cloister*.exe",
                L"ClstCtrl.exe",    L"ClstIni.exe",     L"ClstSvc.exe",     L"Portal.exe", L"ClstDll.dll",
                L"ClstHostDll.dll", L"ClstDrv.sys",     L"Contents?.txt"};
  }
  if (lang) {
    patterns.push_back(L"ClstMsg.dll");
    patterns.push_back(L"languages.7z");
  }
  if (tmpl) patterns.push_back(L"Presets.ini");
  return patterns;
}

bool MatchesFilter(const ScopeFilter& filter, const std::wstring& path) {
  if (!filter) return true;
  // A signature file goes with the file it signs.
  const bool signature = path.size() >= 5 && path.compare(path.size() - 4, 4, L".sig") == 0;
  const std::wstring name = signature ? path.substr(0, path.size() - 4) : path;
  for (const std::wstring& pattern : *filter) {
    if (MatchesPattern(pattern, name)) return true;
  }
  return false;
}

}  // namespace freshen
