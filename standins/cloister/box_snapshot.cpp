/*
 * Snapshots the files of a set of tracked folders, and the values of one HKCU key, into memory. It
 * then lays a box's stored copies, whiteouts and registry values over the host, and afterwards
 * writes what changed into the box and puts the host back. Restoring depends on the first
 * snapshots having been taken before ApplyBoxView changes the host, because RestoreFiles and
 * RestoreRegistry rewrite exactly what those snapshots hold. Files and folders are keyed by
 * lower-cased normalized paths, and registry values by lower-cased names, so comparisons ignore
 * letter case.
 */
#include "standins/cloister/box_snapshot.h"

#include <shlobj.h>

#include <algorithm>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/registry.h"
#include "shared/text.h"
#include "standins/common/box_view.h"

using namespace shared;

namespace standin {

namespace {

// Bigger files are not tracked: Steam's folder may hold large programs that the flows never
// change, and every tracked file is held in memory during the run.
constexpr size_t kLargestTrackedFile = 32u << 20;

// Used as the map key and for every path comparison here, so two spellings that differ only in
// letter case land on one entry.
std::wstring Key(const std::wstring& path) { return ToLower(NormalizePath(path)); }

// Tries three places in order: the folder of the per-user SteamExe value, then InstallPath from
// the 32-bit registry view, then Program Files (x86)\Steam. Each is accepted only if the program
// file is really there. The result is empty when none fits, and TrackedAreas then leaves out both
// areas built on it.
std::wstring HostSteamFolder() {
  const std::wstring steamExe =
      NormalizePath(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamExe"));
  if (!steamExe.empty() && FileExists(steamExe)) return ParentFolder(steamExe);
  const std::wstring install = NormalizePath(
      ReadRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath", RegistryView::Bits32));
  if (!install.empty() && FileExists(JoinPath(install, L"steam.exe"))) return install;
  const std::wstring fallback = JoinPath(KnownFolder(FOLDERID_ProgramFilesX86), L"Steam");
  if (FileExists(JoinPath(fallback, L"steam.exe"))) return fallback;
  return {};
}

// False when the file cannot be opened, is larger than 32 << 20 = 33,554,432 bytes, or reads
// short. The sharing flags let it read files that other programs hold open for writing or
// deletion. An empty file gives empty bytes and true, because ReadFile is skipped.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.Get(), &size) || static_cast<unsigned long long>(size.QuadPart) > kLargestTrackedFile) {
    return false;
  }
  bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return false;
  }
  return true;
}

bool WriteFileMakingFolders(const std::wstring& path, const std::string& bytes) {
  // CreateFolders' result is ignored, because WriteWholeFile's result decides success anyway.
  // Clearing the attributes first lets a read-only file be overwritten.
  CreateFolders(ParentFolder(path));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return WriteWholeFile(path, bytes);
}

// Adds every readable file directly in `folder` to the state; when recursive, it also adds each
// subfolder and its files at any depth. A file that is too large or cannot be read is left out, so
// later comparisons treat it as absent.
void Walk(const std::wstring& folder, bool recursive, FilesState& state) {
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = JoinPath(folder, name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!recursive) continue;
      // Recorded before descending, so RestoreFiles can tell which folders existed at snapshot
      // time.
      state.folders[Key(path)] = path;
      Walk(path, true, state);
    } else {
      FileCopy copy{path, {}};
      if (ReadWholeFile(path, copy.bytes)) state.files[Key(path)] = copy;
    }
  } while (FindNextFileW(find.Get(), &data));
}

// True when the path lies directly in an area's folder or, for a recursive area, anywhere below
// it. With a non-recursive area C:\A, C:\A\x.txt matches but C:\A\b\x.txt does not. The backslash
// added to the prefix keeps C:\AB\x.txt from matching a recursive C:\A.
bool InArea(const std::wstring& hostPath, const std::vector<TrackedArea>& areas) {
  const std::wstring path = Key(hostPath);
  for (const TrackedArea& area : areas) {
    const std::wstring folder = Key(area.folder);
    if (Key(ParentFolder(path)) == folder) return true;
    if (area.recursive && path.size() > folder.size() && path.rfind(folder + L"\\", 0) == 0) return true;
  }
  return false;
}

// Collects every file path below `folder` at any depth; the folders themselves are not listed.
void WalkCopies(const std::wstring& root, const std::wstring& folder, std::vector<std::wstring>& copies) {
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = JoinPath(folder, name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      WalkCopies(root, path, copies);
    } else {
      copies.push_back(path);
    }
  } while (FindNextFileW(find.Get(), &data));
}

// Writes the stored type and raw bytes unchanged, so a value read by ReadValues goes back exactly
// as it was.
void SetValue(HKEY key, const RegistryValue& value) {
  RegSetValueExW(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                 static_cast<DWORD>(value.data.size()));
}

// Returns keyExists false and no values when the key cannot be opened; subkeys are never read.
// Names are limited to 16384 characters and data to 64 KiB. A value whose enumeration fails, such
// as one with more data than the buffer holds, is skipped, and the loop goes on with the next
// index.
RegistryState ReadValues(HKEY root, const std::wstring& subkey) {
  RegistryState state;
  UniqueKey key;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) return state;
  state.keyExists = true;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384] = {};
    DWORD nameLength = 16384;
    BYTE data[65536];
    DWORD dataSize = sizeof data;
    DWORD type = REG_NONE;
    const LONG status = RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type, data, &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    // nameLength now holds the name's length without its terminator. The map key is lower-cased
    // because registry value names ignore case.
    RegistryValue value{std::wstring(name, nameLength), type, std::string(reinterpret_cast<char*>(data), dataSize)};
    state.values[ToLower(value.name)] = value;
  }
  return state;
}

// Names are not compared, because callers only compare values found under the same lower-case key.
bool SameValue(const RegistryValue& a, const RegistryValue& b) { return a.type == b.type && a.data == b.data; }

}  // namespace

// Up to four areas: the client folder's top-level files and its config tree when that folder was
// found, plus two LocalAppData trees that are listed even when they do not exist.
std::vector<TrackedArea> TrackedAreas() {
  std::vector<TrackedArea> areas;
  const std::wstring steam = HostSteamFolder();
  if (!steam.empty()) {
    areas.push_back({steam, false});
    areas.push_back({JoinPath(steam, L"config"), true});
  }
  const std::wstring local = KnownFolder(FOLDERID_LocalAppData);
  areas.push_back({JoinPath(local, L"Steam"), true});
  areas.push_back({JoinPath(local, L"VelmoraDodududi"), true});
  return areas;
}

FilesState TakeFilesState(const std::vector<TrackedArea>& areas) {
  FilesState state;
  for (const TrackedArea& area : areas) {
    // An existing recursive root is recorded so that, if it is missing at snapshot time and made
    // during the run, RestoreFiles removes it. Non-recursive roots are never recorded, so they are
    // never removed. Walk adds nothing for a missing folder.
    if (area.recursive && FolderExists(area.folder)) state.folders[Key(area.folder)] = area.folder;
    Walk(area.folder, area.recursive, state);
  }
  return state;
}

RegistryState TakeRegistryState(const std::wstring& subkey) { return ReadValues(HKEY_CURRENT_USER, subkey); }

void ApplyBoxView(const std::wstring& root, const std::wstring& box, const std::vector<TrackedArea>& areas,
                  const std::wstring& subkey) {
  // Whiteouts are applied first, so host files the box deleted are gone before the box's copies
  // are written. Only paths inside the tracked areas are touched.
  for (const std::wstring& host : ReadWhiteouts(root)) {
    if (InArea(host, areas)) DeleteFileW(host.c_str());
  }
  std::vector<std::wstring> copies;
  WalkCopies(root, JoinPath(root, L"user"), copies);
  WalkCopies(root, JoinPath(root, L"drive"), copies);
  for (const std::wstring& copy : copies) {
    // Copies whose host path cannot be worked out come back empty and are skipped.
    const std::wstring host = HostPathOfCopy(root, copy);
    std::string bytes;
    if (!host.empty() && InArea(host, areas) && ReadWholeFile(copy, bytes)) WriteFileMakingFolders(host, bytes);
  }
  const RegistryState boxValues = ReadValues(HKEY_CURRENT_USER, BoxRegistryKey(box, subkey));
  // A missing or empty box key changes nothing, and the host key is not created. Otherwise box
  // values are added over the host's, and host values the box lacks stay.
  if (boxValues.values.empty()) return;
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  for (const auto& [lower, value] : boxValues.values) SetValue(key.Get(), value);
}

// A file gone since `before` loses its box copy and gets a whiteout, so the next ApplyBoxView
// deletes it on the host. A new or byte-wise changed file is written into the box and loses any
// whiteout. Unchanged files are left alone.
void SaveChangesToBox(const std::wstring& root, const FilesState& before, const FilesState& after) {
  for (const auto& [key, file] : before.files) {
    if (after.files.count(key)) continue;
    const std::wstring copy = BoxCopyPath(root, file.path);
    if (!copy.empty()) DeleteFileW(copy.c_str());
    AddWhiteout(root, file.path);
  }
  for (const auto& [key, file] : after.files) {
    const auto old = before.files.find(key);
    if (old != before.files.end() && old->second.bytes == file.bytes) continue;
    const std::wstring copy = BoxCopyPath(root, file.path);
    if (copy.empty()) continue;
    WriteFileMakingFolders(copy, file.bytes);
    RemoveWhiteout(root, file.path);
  }
}

// Only new or changed values go into the box key; values removed during the run are not recorded.
// The box key is created on the first change only, so a run without changes creates nothing. If it
// cannot be created, the save stops there.
void SaveRegistryChangesToBox(const std::wstring& box, const std::wstring& subkey, const RegistryState& before,
                              const RegistryState& after) {
  UniqueKey key;
  for (const auto& [lower, value] : after.values) {
    const auto old = before.values.find(lower);
    if (old != before.values.end() && SameValue(old->second, value)) continue;
    if (!key && RegCreateKeyExW(HKEY_CURRENT_USER, BoxRegistryKey(box, subkey).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
      return;
    }
    SetValue(key.Get(), value);
  }
}

void RestoreFiles(const FilesState& original, const std::vector<TrackedArea>& areas) {
  const FilesState now = TakeFilesState(areas);
  // Files that appeared since the original snapshot are deleted; files missing or with different
  // bytes are rewritten from the snapshot.
  for (const auto& [key, file] : now.files) {
    if (!original.files.count(key)) DeleteFileW(file.path.c_str());
  }
  for (const auto& [key, file] : original.files) {
    const auto current = now.files.find(key);
    if (current == now.files.end() || current->second.bytes != file.bytes) WriteFileMakingFolders(file.path, file.bytes);
  }
  // Folders the run made go too, the deepest first.
  std::vector<std::wstring> made;
  // A fresh snapshot is taken, because the deletions and rewrites above may have changed which
  // folders exist.
  for (const auto& [key, folder] : TakeFilesState(areas).folders) {
    if (!original.folders.count(key)) made.push_back(folder);
  }
  // A child path is always longer than its parent, so C:\A\b\c goes before C:\A\b. A folder that
  // is not empty makes RemoveDirectoryW fail, and it stays.
  std::sort(made.begin(), made.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : made) RemoveDirectoryW(folder.c_str());
}

void RestoreRegistry(const std::wstring& subkey, const RegistryState& original) {
  // The key did not exist before the run, so it is deleted whole. RegDeleteTreeW empties it, and
  // RegDeleteKeyW removes the key itself.
  if (!original.keyExists) {
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, subkey.c_str());
    return;
  }
  UniqueKey key;
  // If the key cannot be opened, for example because it was deleted during the run, nothing is
  // restored.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) return;
  // Values added during the run are deleted, then every original value is written back with its
  // original type and bytes.
  for (const auto& [lower, value] : TakeRegistryState(subkey).values) {
    if (!original.values.count(lower)) RegDeleteValueW(key.Get(), value.name.c_str());
  }
  for (const auto& [lower, value] : original.values) SetValue(key.Get(), value);
}

}  // namespace standin
