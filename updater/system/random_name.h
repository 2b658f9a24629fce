#pragma once
// Names nobody can guess or take first: a random part from the system's generator.

#include <string>

namespace freshen {

// Sixteen hexadecimal digits from the system's random generator; empty when it fails.
std::wstring RandomNamePart();

}  // namespace freshen
