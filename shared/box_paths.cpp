/*
 * Finds where a box keeps its files on the host and maps host paths into that folder. The root
 * comes from the platform's API as a device path, which is turned into a drive-letter folder using
 * the current drive devices. When the API or the conversion fails, the default layout under the
 * system drive is used instead. MapIntoBox then places paths in the user's profile under
 * user\current and other drive paths under drive\<letter>. IsBoxReady checks for the ready marker
 * at its mapped place.
 */
#include "shared/box_paths.h"

#include <windows.h>

#include <cwctype>

#include "shared/box_names.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/platform.h"
#include "shared/settings.h"
#include "shared/text.h"

namespace shared {

namespace {

constexpr size_t kBoxPathChars = 1024;
// The sizes the platform is told are in bytes, a little short of the buffers.
constexpr ULONG kBoxPathBytes = 2046;

// Returns empty when the API or its query function is missing, or when the query returns nonzero.
// Only the file path is used; the key and IPC paths are discarded.
std::wstring PlatformFileRoot(const std::wstring& boxName) {
  const PlatformApi& api = LoadPlatformApi();
  if (!api.queryBoxPath) return {};
  wchar_t filePath[kBoxPathChars] = {};
  wchar_t keyPath[kBoxPathChars] = {};
  wchar_t ipcPath[kBoxPathChars] = {};
  ULONG fileSize = kBoxPathBytes;
  ULONG keySize = kBoxPathBytes;
  ULONG ipcSize = kBoxPathBytes;
  if (api.queryBoxPath(boxName.c_str(), filePath, keyPath, ipcPath, &fileSize, &keySize, &ipcSize) != 0) return {};
  filePath[kBoxPathChars - 1] = L'\0';  // a platform that filled the whole buffer
  return filePath;
}

}  // namespace

std::wstring MapIntoBox(const std::wstring& boxRoot, const std::wstring& hostPath, const std::wstring& profileFolder) {
  const std::wstring host = NormalizePath(hostPath);
  const std::wstring profile = NormalizePath(profileFolder);
  if (!profile.empty() && StartsWithNoCase(host, profile) &&
      (host.size() == profile.size() || host[profile.size()] == L'\\')) {
    const std::wstring rest = host.size() > profile.size() + 1 ? host.substr(profile.size() + 1) : std::wstring();
    return JoinPath(JoinPath(boxRoot, L"user\\current"), rest);
  }
  if (host.size() >= 2 && host[1] == L':') {
    // D:\Games\a gives root\drive\D\Games\a. The letter is upper-cased, and a bare "D:" or "D:\"
    // maps to the drive folder itself.
    const std::wstring rest = host.size() > 3 ? host.substr(3) : std::wstring();
    const std::wstring letter(1, static_cast<wchar_t>(std::towupper(host[0])));
    return JoinPath(JoinPath(JoinPath(boxRoot, L"drive"), letter), rest);
  }
  // Paths with no drive letter, such as network paths, cannot be mapped and give empty.
  return {};
}

std::wstring BoxFilePathToFolder(const std::wstring& platformPath, const DriveDevices& devices) {
  if (platformPath.rfind(L"\\??\\", 0) == 0) return platformPath.substr(4);
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::wstring& device = devices[i];
    if (device.empty() || device.size() >= platformPath.size()) continue;
    // The device must be followed by a backslash, so a device ending in Volume1 does not match a
    // path on Volume10. Entry i stands for drive letter A plus i.
    if (!StartsWithNoCase(platformPath, device) || platformPath[device.size()] != L'\\') continue;
    return std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":" + platformPath.substr(device.size());
  }
  return {};
}

DriveDevices CurrentDriveDevices() {
  DriveDevices devices;
  for (size_t i = 0; i < devices.size(); ++i) {
    const wchar_t drive[] = {static_cast<wchar_t>(L'A' + i), L':', L'\0'};
    wchar_t target[260] = {};
    // The answer is a list of names ending in two zeros; the first one is the device.
    if (QueryDosDeviceW(drive, target, 260) != 0) {
      // Guards against a device name that filled the whole buffer without its terminator.
      target[259] = L'\0';
      devices[i] = target;
    }
  }
  return devices;
}

std::wstring DefaultBoxRoot(const std::wstring& systemDrive, const std::wstring& userName, const std::wstring& boxName) {
  // An empty system drive falls back to C:, e.g. C:\Sandbox\player\VelmoraAccount2.
  return (systemDrive.empty() ? std::wstring(L"C:") : systemDrive) + L"\\Sandbox\\" + userName + L"\\" + boxName;
}

std::wstring BoxRootFolder(const std::wstring& boxName) {
  const std::wstring platformPath = PlatformFileRoot(boxName);
  if (!platformPath.empty()) {
    const std::wstring folder = BoxFilePathToFolder(platformPath, CurrentDriveDevices());
    if (!folder.empty()) return folder;
  }
  wchar_t user[256] = {};
  DWORD userLength = 256;
  // If the user name cannot be read, an empty name is used in the default path.
  if (!GetUserNameW(user, &userLength)) user[0] = L'\0';
  return DefaultBoxRoot(EnvironmentVariable(L"SystemDrive"), user, boxName);
}

std::wstring BoxPath(int number, const std::wstring& hostPath) {
  const std::wstring root = BoxRootFolder(BoxName(number));
  if (root.empty()) return {};
  return MapIntoBox(root, hostPath, KnownFolder(FOLDERID_Profile));
}

bool IsBoxReady(int number) {
  // An unmappable marker path gives an empty result, which counts as not ready.
  const std::wstring marker = BoxPath(number, BoxReadyMarkerPath());
  return !marker.empty() && FileExists(marker);
}

}  // namespace shared
