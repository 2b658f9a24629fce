#include "shared/shortcut_names.h"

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
  std::vector<std::wstring> files(1);
  for (int n = 1; n < static_cast<int>(names.size()) - 1 && n <= count; ++n) {
    const std::wstring part = SafeFileNamePart(names[n], n);
    std::wstring file = kCharacterShortcutPrefix + part + kShortcutExtension;
    for (size_t k = 1; k < files.size(); ++k) {
      if (ToLower(files[k]) == ToLower(file)) {
        file = kCharacterShortcutPrefix + part + L" (" + std::to_wstring(n) + L")" + kShortcutExtension;
        break;
      }
    }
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
