#pragma once
// Relative paths below a folder: their parts, their subfolders made, a tree of them removed.

#include <string>
#include <utility>

namespace freshen {

// Folder part ("\" and the text before the last backslash, or empty) and name of a relative path.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path);
void CreateSubfolders(const std::wstring& base, const std::wstring& relative);
bool DeleteTree(const std::wstring& base, const std::wstring& relative, bool deleteFiles);

}  // namespace freshen
