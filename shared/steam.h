#pragma once
// Where the computer's Steam and the game are installed, and which accounts a Steam remembers.

#include <string>

namespace shared {

inline constexpr wchar_t kGameAppId[] = L"604118";
inline constexpr wchar_t kGameExeName[] = L"VelmoraChronicles.exe";

std::wstring FindSteamExe();
std::wstring SteamFolder();
std::wstring FindGameFolder();
bool BoxHasSteamAccount(int number);

}  // namespace shared
