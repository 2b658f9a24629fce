#pragma once
// A folder that this run alone made.

#include <windows.h>

#include <string>

namespace shared {

// "<stem>-" followed by 16 random hexadecimal digits.
std::wstring RandomFolderName(const std::wstring& stem);
// Creates a new folder "<parent>\<stem>-<random>" (the parent with its missing levels); an
// existing folder is never taken, since another program could have put files into it. Empty
// when no new folder could be made. `security`, when given, is the new folder's own.
std::wstring CreateFreshFolder(const std::wstring& parent, const std::wstring& stem,
                               SECURITY_ATTRIBUTES* security = nullptr);

}  // namespace shared
