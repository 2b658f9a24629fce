#pragma once
// A key combination that brings a character's game to the front: its modifiers and key, the
// name the pages and the settings file give it ("Ctrl+Alt+3"), and which combinations may be
// used at all. Pure rules, apart from Windows calls; the values are Windows' own (the MOD_
// flags of RegisterHotKey, virtual-key codes), so they pass to it unchanged.

#include <cstdint>
#include <optional>
#include <string>

namespace shared {

// RegisterHotKey's modifier flags.
inline constexpr uint32_t kModAlt = 0x0001;
inline constexpr uint32_t kModControl = 0x0002;
inline constexpr uint32_t kModShift = 0x0004;
inline constexpr uint32_t kModWin = 0x0008;
inline constexpr uint32_t kModAll = kModAlt | kModControl | kModShift | kModWin;

struct HotKey {
  uint32_t modifiers = 0;
  uint32_t key = 0;  // virtual-key code; 0: no key
  bool operator==(const HotKey&) const = default;
  bool IsNone() const { return key == 0; }
};

// Ctrl+Alt+1 to Ctrl+Alt+6 for characters 1 to 6, Ctrl+Alt+0 for the next playing character.
HotKey DefaultCharacterKey(int n);
HotKey DefaultNextGameKey();

// Whether a combination may bring a game to the front. The key is sent to nobody, so a key
// without Ctrl, Alt or the Windows key would be taken from every program's typing; a modifier
// key alone, a mouse button and F12 (kept for debuggers) are no hot keys at all.
bool IsUsableKey(const HotKey& key);

// "Ctrl+Alt+3": the modifiers in the order Ctrl, Alt, Shift, Win, then the key's name; "None"
// for no key. A key without a name of its own is "Key " and its code in decimal.
std::wstring KeyName(const HotKey& key);
inline constexpr wchar_t kNoKeyName[] = L"None";
// The name read back, in any letter case and with spaces around the plus signs; "None" is no
// key. Nothing for a text that names no combination (unknown words, a modifier twice, no key,
// two keys); whether the combination is usable is IsUsableKey's question.
std::optional<HotKey> ParseKeyName(const std::wstring& text);

// The value of the system's hot-key control (HKM_GETHOTKEY / HKM_SETHOTKEY): key code in the
// low byte, its own modifier bits in the high byte. It has no Windows key.
HotKey KeyFromControlValue(uint32_t value);
uint32_t ControlValueOf(const HotKey& key);

}  // namespace shared
