#pragma once
// Inputs read as text by the targets that take a command line.

#include <string>

namespace fuzz {

// The input as a program gets its command line: the UTF-8 bytes up to the first NUL, decoded
// to UTF-16 as MultiByteToWideChar decodes them.
std::wstring CommandLineText(const std::string& input);

}  // namespace fuzz
