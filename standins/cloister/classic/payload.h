#pragma once
// The platform's files carried inside the Classic installer as RCDATA resources: resource
// 101 + i holds kStandinPlatformPrograms[i] (the build lists them in the same order).

#include <string>

namespace standin {

inline constexpr int kFirstPayloadId = 101;

// The bytes of a resource of this program, empty when it is missing.
std::string PayloadBytes(int id);
// Writes every platform file into `folder`; false at the first that is missing or cannot be
// put in place.
bool ExtractPlatformFiles(const std::wstring& folder);

}  // namespace standin
