#pragma once
// Splitting a command line into its arguments the way Windows programs do.

#include <string>
#include <vector>

namespace setup {

// CommandLineToArgvW's items, in order; empty when the line cannot be split.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line);

}  // namespace setup
