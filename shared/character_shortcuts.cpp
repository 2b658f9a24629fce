/*
 * Keeps a folder's per-character shortcut files in step with the settings. FindCharacterShortcuts
 * lists files of the shortcut name form and keeps only those whose link arguments name a
 * character. SyncCharacterShortcuts deletes each found shortcut that is not at its wanted path
 * through DeleteShortcutFile, then writes every wanted one with WriteShortcut.
 * RemoveCharacterShortcuts deletes everything found. The shell link calls need COM initialised on
 * the calling thread.
 */
#include "shared/character_shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/profile_files.h"
#include "shared/shortcut_names.h"
#include "shared/text.h"
#include "ui/com.h"

namespace shared {

namespace {

// The arguments the shortcut at `path` starts its program with; empty when it is no shortcut.
std::wstring LinkArguments(const std::wstring& path) {
  // Any failure gives empty arguments; the caller keeps a file only when its arguments yield a
  // nonzero character.
  ui::UniqueCom<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put())))) {
    return L"";
  }
  ui::UniqueCom<IPersistFile> file;
  if (FAILED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
      FAILED(file.Get()->Load(path.c_str(), STGM_READ))) {
    return L"";
  }
  wchar_t arguments[INFOTIPSIZE] = {};
  if (FAILED(link.Get()->GetArguments(arguments, INFOTIPSIZE))) return L"";
  return arguments;
}

// A new link is built on every call, with the launcher as target, working folder and icon. The
// setters' results are not checked; only creation, the IPersistFile query and Save decide the
// result.
bool WriteShortcut(const std::wstring& path, const std::wstring& launcherPath, int character,
                   const std::wstring& name) {
  ui::UniqueCom<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put())))) {
    return false;
  }
  link.Get()->SetPath(launcherPath.c_str());
  link.Get()->SetArguments(PlayArguments(character).c_str());
  link.Get()->SetWorkingDirectory(ParentFolder(launcherPath).c_str());
  link.Get()->SetIconLocation(launcherPath.c_str(), 0);
  link.Get()->SetDescription((L"Play " + name).c_str());
  ui::UniqueCom<IPersistFile> file;
  return SUCCEEDED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) &&
         SUCCEEDED(file.Get()->Save(path.c_str(), TRUE));
}

// Deletes the file through a handle opened without following a link, its folders held.
void DeleteShortcutFile(const std::wstring& folder, const std::wstring& path) {
  HeldFolders held;
  // Without a handle the file is left as it is and nothing is logged.
  UniqueFile file = OpenProfileFile(folder, path, DELETE, OPEN_EXISTING, &held);
  if (!file) return;
  // The delete disposition removes the file once its last handle closes, here when `file` goes out
  // of scope.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
    WriteLog(L"removed the shortcut " + path);
  }
}

}  // namespace

std::vector<CharacterShortcut> FindCharacterShortcuts(const std::wstring& folder) {
  std::vector<CharacterShortcut> found;
  if (folder.empty()) return found;
  WIN32_FIND_DATAW entry{};
  UniqueFind search(FindFirstFileW(JoinPath(folder, std::wstring(kCharacterShortcutPrefix) + L"*").c_str(), &entry));
  if (!search) return found;
  do {
    // Folders and reparse points are skipped, so a link placed under a shortcut's name is never
    // read or deleted here.
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (!HasCharacterShortcutForm(entry.cFileName)) continue;
    const std::wstring path = JoinPath(folder, entry.cFileName);
    const int character = CharacterOfPlayArguments(LinkArguments(path));
    if (character != 0) found.push_back({path, character});
  } while (FindNextFileW(search.Get(), &entry));
  return found;
}

void SyncCharacterShortcuts(const std::wstring& folder, const Settings& settings, const std::wstring& launcherPath) {
  if (folder.empty()) return;
  // The empty first entry makes index n character n's path; being empty, it matches no found path.
  std::vector<std::wstring> wanted(1);
  if (settings.characterShortcuts) {
    for (const std::wstring& file : CharacterShortcutFileNames(settings.names, settings.characterCount)) {
      if (!file.empty()) wanted.push_back(JoinPath(folder, file));
    }
  }
  // Index n of `wanted` is character n's shortcut; one under another name or for another
  // character (a rename, a lowered count, the switch off) goes.
  for (const CharacterShortcut& shortcut : FindCharacterShortcuts(folder)) {
    // Example: with two wanted paths (size 3), a shortcut for character 3 fails 3 < 3 and is
    // deleted, and one for character 1 stays only if its path equals wanted[1], ignoring case.
    const bool keep = shortcut.character < static_cast<int>(wanted.size()) &&
                      ToLower(wanted[shortcut.character]) == ToLower(shortcut.path);
    if (!keep) DeleteShortcutFile(folder, shortcut.path);
  }
  // The file names are made safe, so a shortcut can only land in the folder itself; a name that
  // still pointed elsewhere is not written.
  const std::wstring parent = ParentFolder(JoinPath(folder, L"x"));
  // Every wanted shortcut is written again, including those just kept, so a changed launcher path
  // or name reaches them. A failure is logged and the rest are still written.
  for (int n = 1; n < static_cast<int>(wanted.size()); ++n) {
    if (ParentFolder(wanted[n]) != parent) continue;
    if (!WriteShortcut(wanted[n], launcherPath, n, settings.names[n])) {
      WriteLog(L"the shortcut " + wanted[n] + L" could not be written");
    }
  }
}

void RemoveCharacterShortcuts(const std::wstring& folder) {
  for (const CharacterShortcut& shortcut : FindCharacterShortcuts(folder)) DeleteShortcutFile(folder, shortcut.path);
}

}  // namespace shared
