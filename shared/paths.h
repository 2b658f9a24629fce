#pragma once
// Path building and the few places the system looks up paths.

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace shared {

std::wstring JoinPath(const std::wstring& base, const std::wstring& tail);
std::wstring NormalizePath(const std::wstring& path);
std::wstring ParentFolder(const std::wstring& path);
// The last part of a path: the file or folder name, the whole text when it has no separator.
std::wstring FileNameOf(const std::wstring& path);
std::wstring OwnExePath();
std::wstring KnownFolder(REFKNOWNFOLDERID folderId);
std::wstring EnvironmentVariable(const std::wstring& name);

}  // namespace shared
