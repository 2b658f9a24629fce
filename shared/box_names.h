#pragma once
// The boxes of the characters: character n (2 and up) plays in box "VelmoraAccount" + n;
// character 1 plays outside every box.

#include <string>

namespace shared {

std::wstring BoxName(int number);
// The character number of a box: 1 for the empty name (no box), 2 to 99 for our boxes,
// 0 for every other name.
int BoxNumber(const std::wstring& boxName);

}  // namespace shared
