#pragma once
// The web page where a person without Steam downloads it: the launcher's "Open the Steam
// website" and the setup program's "Get Steam" both open it.

namespace shared {

inline constexpr wchar_t kSteamDownloadPage[] = L"https://store.steampowered.com/about/";

}  // namespace shared
