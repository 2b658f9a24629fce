/*
 * Decides whether an addon's id, install path, file paths and installer name may be joined to a
 * folder. Each must be a non-empty confined relative path whose backslash-separated segments are
 * all non-empty and end in neither a dot nor a space. Names that reach the command shell must also
 * hold none of its special characters. IsConfinedAddon applies these checks to one whole addon,
 * and ids are checked with no subfolders allowed.
 */
#include "updater/addons/addon_paths.h"

#include <windows.h>

#include "updater/documents/confined_path.h"

namespace freshen {
namespace {

// Windows drops trailing dots and spaces from a name, so "a." and "a " open "a", and ". "
// opens the folder itself: no segment may end in either.
bool SegmentsKeepTheirNames(const std::wstring& path) {
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(L'\\', start);
    const std::wstring segment = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // A doubled, leading or trailing backslash yields an empty segment, which fails here as well.
    if (segment.empty() || segment.back() == L'.' || segment.back() == L' ') return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

// cmd.exe reads these as variable expansion, escape, command operators, redirection or quoting, so
// any of them would make a name more than a name.
bool HasShellCharacters(const std::wstring& text) { return text.find_first_of(L"%!^&|<>\"") != std::wstring::npos; }

bool IsConfinedRelative(const std::wstring& path, bool allowSubfolders) {
  return !path.empty() && IsConfinedPath(path, allowSubfolders) && SegmentsKeepTheirNames(path);
}

}  // namespace

bool IsSafeAddonId(const std::wstring& id) { return IsConfinedRelative(id, false) && !HasShellCharacters(id); }

bool IsSafeInstallPath(const std::wstring& installPath) {
  // "" and "\" are accepted before substr(1), so relative is never empty when back() is read
  // below.
  if (installPath.empty() || installPath == L"\\") return true;
  if (installPath.front() != L'\\') return false;
  std::wstring relative = installPath.substr(1);
  // Only one trailing backslash is dropped: "\plugins\\" still ends in an empty segment and fails.
  if (relative.back() == L'\\') relative.pop_back();  // "\plugins\" names the same folder
  return IsConfinedRelative(relative, true);
}

bool IsShellScript(const std::wstring& installer) {
  // Five characters is the shortest name with a stem and a four-character extension, "a.cmd";
  // ".cmd" alone is not taken as a script.
  if (installer.size() < 5) return false;
  const std::wstring end = installer.substr(installer.size() - 4);
  return CompareStringOrdinal(end.c_str(), -1, L".cmd", -1, TRUE) == CSTR_EQUAL ||
         CompareStringOrdinal(end.c_str(), -1, L".bat", -1, TRUE) == CSTR_EQUAL;
}

bool IsConfinedAddon(const SAddon& addon) {
  if (!IsSafeAddonId(addon.id) || !IsSafeInstallPath(addon.installPath)) return false;
  for (const auto& [path, file] : addon.files) {
    if (!IsConfinedRelative(path, true)) return false;
  }
  if (!addon.installer.empty()) {
    if (!IsConfinedRelative(addon.installer, true)) return false;
    // Only script installers are placed in the cmd.exe command line, so only they must be free of
    // shell characters; other installers keep them.
    if (IsShellScript(addon.installer) && HasShellCharacters(addon.installer)) return false;
  }
  return true;
}

bool IsListedInstaller(const SAddon& addon) {
  for (const auto& [path, file] : addon.files) {
    if (CompareStringOrdinal(path.c_str(), -1, addon.installer.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

}  // namespace freshen
