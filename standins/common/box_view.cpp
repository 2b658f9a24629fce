/*
 * Maps the files and HKCU values of a program running in a box onto the box's own storage. File
 * paths go through BoxCopyPath to a copy below the box root, and deletions are kept as lines of a
 * whiteout text file in that root. The read, write and delete helpers combine the two, and a copy
 * outranks a whiteout. Registry writes go to a per-box key below HKCU, and reads take the box's
 * value only when it exists, else the computer's. When CurrentBox is empty, every boxed helper
 * acts on the host path or key directly.
 */
#include "standins/common/box_view.h"

#include <shlobj.h>

#include <cwctype>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/registry.h"
#include "shared/text.h"
#include "standins/common/box_tag.h"
#include "standins/common/platform_files.h"
#include "tests/support/scratch.h"

using namespace shared;

namespace standin {

namespace {

std::wstring WhiteoutsPath(const std::wstring& root) { return JoinPath(root, L"whiteouts.txt"); }

std::wstring ProfileFolder() { return NormalizePath(KnownFolder(FOLDERID_Profile)); }

// Lowercasing after normalizing makes entries that differ only in letter case match, as Windows
// file names do.
bool SamePath(const std::wstring& a, const std::wstring& b) { return ToLower(NormalizePath(a)) == ToLower(NormalizePath(b)); }

// Rewrites the whole list as UTF-8, one path per CRLF-ended line. The root folder is created first
// so the file can be made in a fresh box.
void WriteWhiteouts(const std::wstring& root, const std::vector<std::wstring>& paths) {
  std::string bytes;
  for (const std::wstring& path : paths) bytes += WideToUtf8(path) + "\r\n";
  CreateFolders(root);
  WriteWholeFile(WhiteoutsPath(root), bytes);
}

// Outside a box the value goes straight to HKCU\<subkey>. RegCreateKeyExW makes any missing keys
// on the way, so the first write into a box needs no setup.
bool WriteBoxedValue(const std::wstring& subkey, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  const std::wstring box = CurrentBox();
  const std::wstring keyPath = box.empty() ? subkey : BoxRegistryKey(box, subkey);
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Checks existence only: RRF_RT_ANY with no buffers accepts a value of any type without reading
// its data.
bool BoxHasValue(const std::wstring& box, const std::wstring& subkey, const std::wstring& name) {
  return RegGetValueW(HKEY_CURRENT_USER, BoxRegistryKey(box, subkey).c_str(), name.c_str(), RRF_RT_ANY, nullptr,
                      nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

std::wstring DefaultBoxRootOf(const std::wstring& box) {
  std::wstring drive = EnvironmentVariable(L"SystemDrive");
  if (drive.empty()) drive = L"C:";
  wchar_t user[256] = {};
  DWORD length = 256;
  if (!GetUserNameW(user, &length)) user[0] = L'\0';
  return drive + L"\\Sandbox\\" + user + L"\\" + box;
}

std::wstring DevicePathToDrivePath(const std::wstring& path) {
  if (path.rfind(L"\\??\\", 0) == 0) return path.substr(4);
  if (path.size() >= 2 && path[1] == L':') return path;
  // Otherwise looks for the drive whose device target starts the path. With C: mapped to
  // \Device\HarddiskVolume3, \Device\HarddiskVolume3\Box becomes C:\Box. The backslash check keeps
  // \Device\HarddiskVolume30\... from matching that volume, and a path equal to the device name
  // alone is not matched.
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const wchar_t drive[] = {letter, L':', L'\0'};
    wchar_t device[260] = {};
    if (QueryDosDeviceW(drive, device, 260) == 0) continue;
    const std::wstring name = device;
    if (!name.empty() && path.size() > name.size() && StartsWithNoCase(path, name) && path[name.size()] == L'\\') {
      return std::wstring(drive) + path.substr(name.size());
    }
  }
  // No drive matched, and BoxRoot then falls back to the default root.
  return {};
}

std::wstring BoxRoot(const std::wstring& platformFolder, const std::wstring& box) {
  // Without a platform folder there are no settings to read.
  if (platformFolder.empty()) return DefaultBoxRootOf(box);
  const std::wstring configured = ReadIniValue(SettingsIniPath(platformFolder), box, L"FileRootPath");
  if (!configured.empty()) {
    const std::wstring root = DevicePathToDrivePath(configured);
    // A setting that maps to no drive is ignored rather than used as a raw device path.
    if (!root.empty()) return NormalizePath(root);
  }
  return DefaultBoxRootOf(box);
}

std::wstring BoxCopyPath(const std::wstring& root, const std::wstring& hostPath) {
  const std::wstring host = NormalizePath(hostPath);
  const std::wstring profile = ProfileFolder();
  if (!profile.empty() && StartsWithNoCase(host, profile) &&
      (host.size() == profile.size() || host[profile.size()] == L'\\')) {
    return JoinPath(root, L"user\\current" + host.substr(profile.size()));
  }
  // Any other drive path keeps its letter in upper case: c:\Data\a.txt gives
  // <root>\drive\C\Data\a.txt. Paths without a drive letter, such as shares, get no copy path.
  if (host.size() >= 3 && host[1] == L':' && host[2] == L'\\') {
    return JoinPath(root, std::wstring(L"drive\\") + static_cast<wchar_t>(std::towupper(host[0])) + host.substr(2));
  }
  return {};
}

std::wstring HostPathOfCopy(const std::wstring& root, const std::wstring& copyPath) {
  const std::wstring user = JoinPath(root, L"user\\current");
  const std::wstring drive = JoinPath(root, L"drive");
  if (StartsWithNoCase(copyPath, user + L"\\")) return ProfileFolder() + copyPath.substr(user.size());
  // The size check needs a letter and a backslash after drive\. The letter is turned back into a
  // drive, so <root>\drive\C\Data\a.txt gives C:\Data\a.txt.
  if (StartsWithNoCase(copyPath, drive + L"\\") && copyPath.size() > drive.size() + 2) {
    const std::wstring rest = copyPath.substr(drive.size() + 1);  // "C\Users\..."
    if (rest.size() >= 2 && rest[1] == L'\\') return std::wstring(1, rest[0]) + L":" + rest.substr(1);
  }
  return {};
}

std::vector<std::wstring> ReadWhiteouts(const std::wstring& root) {
  std::vector<std::wstring> paths;
  const std::wstring text = ReadTextFile(WhiteoutsPath(root));
  size_t pos = 0;
  // Splits on LF and drops a trailing CR, so CRLF and LF files read the same; empty lines are
  // skipped, and an empty text gives an empty list.
  while (pos < text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
    pos = end + 1;
  }
  return paths;
}

bool IsWhitedOut(const std::wstring& root, const std::wstring& hostPath) {
  // The file is reread on every call, so entries added by other processes are seen.
  for (const std::wstring& path : ReadWhiteouts(root)) {
    if (SamePath(path, hostPath)) return true;
  }
  return false;
}

void AddWhiteout(const std::wstring& root, const std::wstring& hostPath) {
  std::vector<std::wstring> paths = ReadWhiteouts(root);
  for (const std::wstring& path : paths) {
    // Already listed in any spelling, so the file is left unchanged.
    if (SamePath(path, hostPath)) return;
  }
  // Stored in normalized form.
  paths.push_back(NormalizePath(hostPath));
  WriteWhiteouts(root, paths);
}

void RemoveWhiteout(const std::wstring& root, const std::wstring& hostPath) {
  std::vector<std::wstring> paths = ReadWhiteouts(root);
  std::vector<std::wstring> kept;
  for (const std::wstring& path : paths) {
    // Drops every matching entry, not just the first.
    if (!SamePath(path, hostPath)) kept.push_back(path);
  }
  // The file is rewritten only when something was removed.
  if (kept.size() != paths.size()) WriteWhiteouts(root, kept);
}

std::wstring BoxesRegistryKey(const std::wstring& box) { return L"Software\\ClstStandin\\Boxes\\" + box; }

std::wstring BoxRegistryKey(const std::wstring& box, const std::wstring& subkey) {
  return BoxesRegistryKey(box) + L"\\HKCU\\" + subkey;
}

std::wstring CurrentBoxRoot() {
  const std::wstring box = CurrentBox();
  // An empty result is the signal, used by each file helper below, that this process runs outside
  // a box.
  if (box.empty()) return {};
  return BoxRoot(InstalledPlatformFolder(), box);
}

std::wstring BoxedPathForRead(const std::wstring& hostPath) {
  const std::wstring root = CurrentBoxRoot();
  if (root.empty()) return hostPath;
  const std::wstring copy = BoxCopyPath(root, hostPath);
  // A box copy wins over a whiteout, so a file deleted and then written again in the box exists as
  // its copy.
  if (!copy.empty() && FileExists(copy)) return copy;
  // Empty tells the caller the file was deleted in the box. The host file may still be there but
  // must not be seen.
  if (IsWhitedOut(root, hostPath)) return {};
  return hostPath;
}

std::wstring BoxedPathForWrite(const std::wstring& hostPath) {
  const std::wstring root = CurrentBoxRoot();
  if (root.empty()) return hostPath;
  const std::wstring copy = BoxCopyPath(root, hostPath);
  // Paths with no box location are written on the host itself.
  if (copy.empty()) return hostPath;
  // The folder is made before copying, since CopyFileW does not create missing folders.
  CreateFolders(ParentFolder(copy));
  // A file deleted in the box is recreated from nothing. The whiteout is lifted and the host
  // content is not copied in, so the deleted content does not reappear.
  if (IsWhitedOut(root, hostPath)) {
    RemoveWhiteout(root, hostPath);
  } else if (!FileExists(copy) && FileExists(hostPath)) {
    // Fail-if-exists TRUE keeps an existing box copy. The copy's result is not checked, and the
    // copy path is returned either way.
    CopyFileW(hostPath.c_str(), copy.c_str(), TRUE);
  }
  return copy;
}

bool BoxedDelete(const std::wstring& hostPath) {
  const std::wstring root = CurrentBoxRoot();
  if (root.empty()) return DeleteFileW(hostPath.c_str()) != 0;
  const std::wstring copy = BoxCopyPath(root, hostPath);
  // Taken before deleting, from the box's view, so the result says whether the box saw the file.
  const bool existed = BoxedFileExists(hostPath);
  if (!copy.empty()) DeleteFileW(copy.c_str());
  // The host file is never touched inside a box. The whiteout is added even when nothing existed,
  // which also hides a host file created later.
  AddWhiteout(root, hostPath);
  return existed;
}

bool BoxedFileExists(const std::wstring& hostPath) {
  const std::wstring path = BoxedPathForRead(hostPath);
  // A whited-out file gives an empty path and so counts as missing.
  return !path.empty() && FileExists(path);
}

std::wstring ReadBoxedRegistryString(const std::wstring& subkey, const std::wstring& name) {
  const std::wstring box = CurrentBox();
  // The box sees the computer's value until it writes its own under the box key.
  if (!box.empty() && BoxHasValue(box, subkey, name)) {
    return ReadRegistryString(HKEY_CURRENT_USER, BoxRegistryKey(box, subkey), name);
  }
  return ReadRegistryString(HKEY_CURRENT_USER, subkey, name);
}

DWORD ReadBoxedRegistryDword(const std::wstring& subkey, const std::wstring& name, DWORD fallback) {
  const std::wstring box = CurrentBox();
  if (!box.empty() && BoxHasValue(box, subkey, name)) {
    return ReadRegistryDword(HKEY_CURRENT_USER, BoxRegistryKey(box, subkey), name, fallback);
  }
  return ReadRegistryDword(HKEY_CURRENT_USER, subkey, name, fallback);
}

bool WriteBoxedRegistryString(const std::wstring& subkey, const std::wstring& name, const std::wstring& value) {
  // The size includes the terminating null, as REG_SZ data expects.
  return WriteBoxedValue(subkey, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool WriteBoxedRegistryDword(const std::wstring& subkey, const std::wstring& name, DWORD value) {
  return WriteBoxedValue(subkey, name, REG_DWORD, &value, sizeof value);
}

}  // namespace standin

namespace standin {

void RemoveBoxContents(const std::wstring& platformFolder, const std::wstring& box) {
  const std::wstring root = BoxRoot(platformFolder, box);
  if (FolderExists(root)) testing_support::RemoveTree(root);
  // RegDeleteTreeW removes the subkeys and values but leaves the key itself, so RegDeleteKeyW then
  // removes the now empty box key.
  RegDeleteTreeW(HKEY_CURRENT_USER, BoxesRegistryKey(box).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, BoxesRegistryKey(box).c_str());
}

}  // namespace standin
