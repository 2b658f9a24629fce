#pragma once
// Steam's text key-value files, scanned line by line for one key at a time: the first two
// quoted strings of a line are a key and its value; nesting is not followed.

#include <string>
#include <vector>

namespace shared {

// The values of every line whose key equals `key` without regard to case, in file order.
std::vector<std::wstring> FindVdfValues(const std::wstring& text, const std::wstring& key);
// The "path" values of a library list, with forward slashes and trailing separators undone.
std::vector<std::wstring> SteamLibraryFolders(const std::wstring& text);

}  // namespace shared
