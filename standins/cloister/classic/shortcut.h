#pragma once
// A shell shortcut (.lnk) made through the shell link object. Needs COM on the calling thread.

#include <windows.h>

#include <string>

namespace standin {

HRESULT CreateShortcut(const std::wstring& linkPath, const std::wstring& target, const std::wstring& arguments,
                       const std::wstring& description);

}  // namespace standin
