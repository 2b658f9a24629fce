#pragma once
// Whole-file reading and writing and folder checks.

#include <cstddef>
#include <string>

namespace shared {

// Files larger than this are read only up to a little past it.
inline constexpr size_t kTextFileReadCap = 16777215;

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
bool CreateFolders(const std::wstring& path);
std::wstring ReadTextFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// How ReadTextFile turns the bytes it read into text: UTF-16 LE with its mark, UTF-8 with or
// without its mark, else the ANSI code page.
std::wstring DecodeTextBytes(const std::string& bytes);

}  // namespace shared
