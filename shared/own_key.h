#pragma once
// The system's own registry key under HKLM (64-bit view): the setup writes it, the launcher
// reads from it.

namespace shared {

inline constexpr wchar_t kOwnKey[] = L"Software\\VelmoraDodududi";
// REG_SZ: a version the setup had to put back after an update; the launcher never offers that
// version again. Missing: none.
inline constexpr wchar_t kRefusedUpdateVersionValue[] = L"RefusedUpdateVersion";

}  // namespace shared
