#pragma once
// The utility's command line: arguments, flags, valued options, comma lists and the usage.

#include <string>
#include <vector>

namespace freshen {

using Arguments = std::vector<std::wstring>;

// The command-line text after the program name (quoted or not) and the blanks after it.
std::wstring CommandTail(const std::wstring& commandLine);
// The tail split by the system's rules; an empty tail gives the program's own path, as
// CommandLineToArgvW does.
Arguments SplitArguments(const std::wstring& tail);

// True when an argument is exactly "/" and the word, with the same case.
bool HasFlag(const Arguments& args, const std::wstring& word);
// The rest of the first argument that begins with "/" name ":" (ignoring case); empty when
// absent or empty.
std::wstring GetOption(const Arguments& args, const std::wstring& name);
// Split at every ",", empty items dropped, nothing trimmed.
std::vector<std::wstring> SplitCommaList(const std::wstring& text);

// The usage text, one entry per line.
const std::vector<std::wstring>& UsageLines();

}  // namespace freshen
