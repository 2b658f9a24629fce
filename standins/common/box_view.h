#pragma once
// A box's view of the computer's files and of HKCU, as the stand-in platform keeps it:
// - files: copy-on-write below the box's file root, "user\current\..." for paths below the
//   profile folder and "drive\<letter>\..." for the rest; a file deleted inside the box is
//   listed in the root's "whiteouts.txt" (one host path a line). Reading inside the box: the
//   box copy if there is one, nothing if whited out, else the computer's file.
// - registry: values written inside the box land below
//   HKCU\Software\ClstStandin\Boxes\<box>\HKCU\<subkey>; reads inside the box prefer them.
// Boxed stand-in programs go through these functions so their files and values are the box's.

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// The box's file root: the box section's "FileRootPath" setting of the platform folder's
// settings ("\??\" and device paths are turned into drive paths), else
// %SystemDrive%\Sandbox\<user>\<box>.
std::wstring BoxRoot(const std::wstring& platformFolder, const std::wstring& box);
std::wstring DefaultBoxRootOf(const std::wstring& box);
std::wstring DevicePathToDrivePath(const std::wstring& path);

// Where the box rooted at `root` keeps its copy of `hostPath`; empty for other paths.
std::wstring BoxCopyPath(const std::wstring& root, const std::wstring& hostPath);
// The host path a box copy stands for; empty for files of the root that are no copies.
std::wstring HostPathOfCopy(const std::wstring& root, const std::wstring& copyPath);

std::vector<std::wstring> ReadWhiteouts(const std::wstring& root);
bool IsWhitedOut(const std::wstring& root, const std::wstring& hostPath);
void AddWhiteout(const std::wstring& root, const std::wstring& hostPath);
void RemoveWhiteout(const std::wstring& root, const std::wstring& hostPath);

// The registry key that holds a box's own values of HKCU\<subkey>.
std::wstring BoxRegistryKey(const std::wstring& box, const std::wstring& subkey);
std::wstring BoxesRegistryKey(const std::wstring& box);

// For programs running in the current box (CLST_BOX), using the installed platform's
// settings; outside a box each returns the host path or acts on the computer itself.
std::wstring CurrentBoxRoot();
// The path to read `hostPath` from; empty when the file is deleted in the box.
std::wstring BoxedPathForRead(const std::wstring& hostPath);
// The path to write `hostPath` to: the box copy, its folder made and the file copied in first
// when the box has none yet (so appends see the old content).
std::wstring BoxedPathForWrite(const std::wstring& hostPath);
bool BoxedDelete(const std::wstring& hostPath);
bool BoxedFileExists(const std::wstring& hostPath);
std::wstring ReadBoxedRegistryString(const std::wstring& subkey, const std::wstring& name);
DWORD ReadBoxedRegistryDword(const std::wstring& subkey, const std::wstring& name, DWORD fallback);
bool WriteBoxedRegistryString(const std::wstring& subkey, const std::wstring& name, const std::wstring& value);
bool WriteBoxedRegistryDword(const std::wstring& subkey, const std::wstring& name, DWORD value);

}  // namespace standin

namespace standin {

// Removes the box's file root and its registry values: what "delete_sandbox_silent" does.
void RemoveBoxContents(const std::wstring& platformFolder, const std::wstring& box);

}  // namespace standin
