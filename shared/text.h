#pragma once
// Text conversion at the edges: wide strings inside, byte strings for file contents and
// captured program output.

#include <string>

namespace shared {

std::wstring Utf8ToWide(const std::string& bytes);
std::string WideToUtf8(const std::wstring& text);
std::wstring ToLower(const std::wstring& text);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);
std::wstring Quote(const std::wstring& text);

}  // namespace shared
