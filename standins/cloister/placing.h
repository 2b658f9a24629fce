#pragma once
// Putting a platform file in place. A program that is in use (the library loaded by a test
// process, a running Portal.exe) cannot be replaced; one that already holds the same bytes
// needs no writing, so installing the same build again over a platform in use succeeds.

#include <string>

namespace standin {

// The whole file, empty when it cannot be read.
std::string FileBytes(const std::wstring& path);
// Writes `bytes` as the file at `path` (created or replaced); true also when the file could
// not be written but already holds exactly these bytes.
bool PlaceFileBytes(const std::wstring& path, const std::string& bytes);

}  // namespace standin
