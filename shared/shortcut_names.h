#pragma once
// The file names of the per-character desktop shortcuts, made from names the user typed. A name
// may hold anything a file name may not; it must never steer the shortcut out of the desktop.

#include <array>
#include <string>
#include <vector>

namespace shared {

inline constexpr wchar_t kCharacterShortcutPrefix[] = L"Velmora Chronicles - ";
inline constexpr wchar_t kShortcutExtension[] = L".lnk";
// The setup's shortcut on the desktop and in the Start menu, which starts the launcher window.
inline constexpr wchar_t kMainShortcutFileName[] = L"Velmora Chronicles - Two Characters.lnk";

// The name as a part of a file name: characters Windows refuses in file names (path separators
// among them) become "_", leading spaces and trailing dots and spaces go, a device name such as
// "CON" or "lpt1.txt" gets a "_"; what is then empty becomes "Character " and the number.
std::wstring SafeFileNamePart(const std::wstring& name, int number);

// "Velmora Chronicles - <safe name>.lnk" for characters 1 to `count` (index 0 holds nothing);
// a name that comes out like an earlier character's or like the setup's shortcut, in any letter
// case, gets " (character N)" behind it.
std::vector<std::wstring> CharacterShortcutFileNames(const std::array<std::wstring, 8>& names, int count);

// Whether a file name has the form of a character shortcut.
bool HasCharacterShortcutForm(const std::wstring& fileName);

// The arguments a shortcut starts character n with: "--play n".
std::wstring PlayArguments(int number);
// The character "--play n" names, 0 for anything else.
int CharacterOfPlayArguments(const std::wstring& arguments);

}  // namespace shared
