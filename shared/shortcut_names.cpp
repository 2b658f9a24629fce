#include "shared/shortcut_names.h"

#include <algorithm>

#include "shared/settings.h"
#include "shared/text.h"

namespace shared {

namespace {

bool RefusedInFileNames(wchar_t c) {
  return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' || c == L'\\' || c == L'|' ||
         c == L'?' || c == L'*';
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, with or without an extension, name devices.
bool IsDeviceName(const std::wstring& part) {
  std::wstring base = ToLower(part.substr(0, part.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  if (base == L"con" || base == L"prn" || base == L"aux" || base == L"nul") return true;
  return base.size() == 4 && (base.starts_with(L"com") || base.starts_with(L"lpt")) && base[3] >= L'1' &&
         base[3] <= L'9';
}

}  // namespace

std::wstring SafeFileNamePart(const std::wstring& name, int number) {
  std::wstring part;
  for (wchar_t c : name) part += RefusedInFileNames(c) ? L'_' : c;
  const size_t first = part.find_first_not_of(L' ');
  part = first == std::wstring::npos ? L"" : part.substr(first);
  while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
  if (part.empty()) return L"Character " + std::to_wstring(number);
  if (IsDeviceName(part)) part += L"_";
  return part;
}

std::vector<std::wstring> CharacterShortcutFileNames(const std::array<std::wstring, 8>& names, int count) {
  // Windows compares file names without regard to letter case, and the player reads the
  // shortcuts by their names: none of ours may look like another.
  std::vector<std::wstring> taken = {ToLower(kMainShortcutFileName)};
  std::vector<std::wstring> files(1);
  for (int n = 1; n < static_cast<int>(names.size()) - 1 && n <= count; ++n) {
    std::wstring part = SafeFileNamePart(names[n], n);
    std::wstring file = kCharacterShortcutPrefix + part + kShortcutExtension;
    // A name another character already holds as its "(character N)" form needs the mark twice.
    while (std::find(taken.begin(), taken.end(), ToLower(file)) != taken.end()) {
      part += L" (character " + std::to_wstring(n) + L")";
      file = kCharacterShortcutPrefix + part + kShortcutExtension;
    }
    taken.push_back(ToLower(file));
    files.push_back(file);
  }
  return files;
}

bool HasCharacterShortcutForm(const std::wstring& fileName) {
  const std::wstring prefix = kCharacterShortcutPrefix;
  const std::wstring extension = kShortcutExtension;
  return fileName.size() > prefix.size() + extension.size() && fileName.starts_with(prefix) &&
         ToLower(fileName.substr(fileName.size() - extension.size())) == extension;
}

std::wstring PlayArguments(int number) { return L"--play " + std::to_wstring(number); }

int CharacterOfPlayArguments(const std::wstring& arguments) {
  for (int n = 1; n <= kMaxCharacters; ++n) {
    if (arguments == PlayArguments(n)) return n;
  }
  return 0;
}

}  // namespace shared
