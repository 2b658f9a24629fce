#pragma once
// SHA-256 digests as the notices text writes them: 64 lower-case hexadecimal digits.

#include <windows.h>

#include <string>
#include <string_view>

namespace setup {

// The digest of `bytes`; empty when the system's hashing is not available.
std::string Sha256Hex(std::string_view bytes);
// The digest of everything in the open file, read from its start through `file` (which needs
// read access; its file pointer is left alone); empty when it cannot be read.
std::string Sha256HexOfFile(HANDLE file);

}  // namespace setup
