/*
 * Small helpers that build and split Windows paths and look up this program's path, known folders
 * and environment variables; each returns an empty string when it cannot give an answer.
 */
#include "shared/paths.h"

#include "shared/handles.h"

namespace shared {

std::wstring JoinPath(const std::wstring& base, const std::wstring& tail) {
  // An empty base gives the tail alone; "C:\a" with "b" gives "C:\a\b", and "C:\" with "b" gives
  // "C:\b".
  if (base.empty()) return tail;
  const wchar_t last = base.back();
  if (last == L'\\' || last == L'/') return base + tail;
  return base + L"\\" + tail;
}

std::wstring NormalizePath(const std::wstring& path) {
  std::wstring result(path);
  for (wchar_t& c : result) {
    if (c == L'/') c = L'\\';
  }
  // Keep "C:\" whole: only cut trailing separators from longer paths.
  while (result.size() > 3 && result.back() == L'\\') result.pop_back();
  return result;
}

std::wstring ParentFolder(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  // With no separator the result is empty; "C:\a" gives "C:", with no trailing separator.
  if (cut == std::wstring::npos) return {};
  return path.substr(0, cut);
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring OwnExePath() {
  wchar_t buffer[520] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 520);
  // A length of 520 means the path was cut short and 0 means failure; both give an empty string.
  return std::wstring(buffer, length < 520 ? length : 0);
}

std::wstring KnownFolder(REFKNOWNFOLDERID folderId) {
  UniqueCoTaskMemString path;
  if (FAILED(SHGetKnownFolderPath(folderId, 0, nullptr, path.Put())) || !path) return {};
  return std::wstring(path.Get());
}

std::wstring EnvironmentVariable(const std::wstring& name) {
  wchar_t buffer[2048] = {};
  const DWORD length = GetEnvironmentVariableW(name.c_str(), buffer, 2048);
  // A result of 2048 or more is the size the value would need: too long, treated as missing.
  if (length == 0 || length >= 2048) return {};
  return std::wstring(buffer, length);
}

}  // namespace shared
