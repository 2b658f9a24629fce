#pragma once
// The files of the fuzzing tools: corpus folders read whole, failing inputs written whole.

#include <optional>
#include <string>
#include <vector>

namespace fuzz {

std::optional<std::string> ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// Every file below `folder`, in code-unit order of the path, so a seed list is the same on
// every run; notices (LICENSE, README) kept beside copied seeds are left out.
std::vector<std::wstring> ListFiles(const std::wstring& folder);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolderTree(const std::wstring& folder);

}  // namespace fuzz
