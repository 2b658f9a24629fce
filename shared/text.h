#pragma once
// Text conversion at the edges: wide strings inside, byte strings for file contents and
// captured program output.

#include <string>

namespace shared {

std::wstring Utf8ToWide(const std::string& bytes);
// UTF-8 read as UTF-8 even where it is damaged: each bad sequence becomes U+FFFD and the rest
// stays, where Utf8ToWide would read the whole text in the ANSI code page.
std::wstring Utf8ToWideReplacing(const std::string& bytes);
std::string WideToUtf8(const std::wstring& text);
std::wstring ToLower(const std::wstring& text);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);
std::wstring Quote(const std::wstring& text);

}  // namespace shared
