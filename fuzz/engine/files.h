#pragma once
// The corpus folders of the fuzzing tools; their files are read and written with the test kit's
// and the shared layer's whole-file functions.

#include <string>
#include <vector>

namespace fuzz {

// Every file below `folder`, in code-unit order of the path, so a seed list is the same on
// every run; notices (LICENSE, README) kept beside copied seeds are left out.
std::vector<std::wstring> ListFiles(const std::wstring& folder);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolderTree(const std::wstring& folder);

}  // namespace fuzz
