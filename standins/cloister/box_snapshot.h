#pragma once
// How Portal.exe keeps the changes of a program it runs with "/wait" inside the box, for
// programs that know nothing of the stand-in (our launcher's box-preparation run): before the
// run it saves the areas the system's flows touch and lays the box's view over them; after the
// run it moves every change into the box and puts the computer's originals back exactly.
// The areas: Steam's folder (its top-level files and config\), the local application-data
// folders "Steam" and "VelmoraDodududi", and HKCU "Software\Valve\Steam" (values only).

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace standin {

struct TrackedArea {
  std::wstring folder;
  bool recursive = false;  // false: only the files directly in the folder
};

struct FileCopy {
  std::wstring path;
  std::string bytes;
};

struct FilesState {
  std::map<std::wstring, FileCopy> files;         // by lower-case path
  std::map<std::wstring, std::wstring> folders;   // by lower-case path, inside recursive areas
};

struct RegistryValue {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string data;
};

struct RegistryState {
  bool keyExists = false;
  std::map<std::wstring, RegistryValue> values;  // by lower-case name
};

std::vector<TrackedArea> TrackedAreas();
FilesState TakeFilesState(const std::vector<TrackedArea>& areas);
RegistryState TakeRegistryState(const std::wstring& subkey);

// Makes the computer show the box's view of the areas: whited-out files go, box copies come in.
void ApplyBoxView(const std::wstring& root, const std::wstring& box, const std::vector<TrackedArea>& areas,
                  const std::wstring& subkey);
// Records in the box what changed between `before` and `after`.
void SaveChangesToBox(const std::wstring& root, const FilesState& before, const FilesState& after);
void SaveRegistryChangesToBox(const std::wstring& box, const std::wstring& subkey, const RegistryState& before,
                              const RegistryState& after);
// Puts the computer's areas back to `original`.
void RestoreFiles(const FilesState& original, const std::vector<TrackedArea>& areas);
void RestoreRegistry(const std::wstring& subkey, const RegistryState& original);

}  // namespace standin
