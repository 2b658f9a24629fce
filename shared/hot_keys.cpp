/*
 * Converts hot keys between three forms: HotKey values using RegisterHotKey's flags and
 * virtual-key codes, the text names written by KeyName and read back by ParseKeyName, and the
 * packed value of the system hot-key control. KeyOfName walks the same ranges and table that
 * NameOfKey names from, so every written name reads back as the same key.
 */
#include "shared/hot_keys.h"

namespace shared {

namespace {

// The hot-key control's own modifier bits (HOTKEYF_*), kept apart from RegisterHotKey's.
constexpr uint32_t kControlShift = 0x01;
constexpr uint32_t kControlCtrl = 0x02;
constexpr uint32_t kControlAlt = 0x04;
// The key is one of the extended keys: without it the control names Home "Num 7".
constexpr uint32_t kControlExtended = 0x08;

constexpr uint32_t kHighestKey = 0xFE;  // 0xFF is no key

struct NamedKey {
  uint32_t key;
  const wchar_t* name;
  bool extended;
};
// The extended flag is read only by IsExtendedKey, which supplies kControlExtended to
// ControlValueOf.
constexpr NamedKey kNamedKeys[] = {
    {0x08, L"Backspace", false}, {0x09, L"Tab", false},         {0x0D, L"Enter", false},
    {0x13, L"Pause", false},     {0x1B, L"Esc", false},         {0x20, L"Space", false},
    {0x21, L"Page Up", true},    {0x22, L"Page Down", true},    {0x23, L"End", true},
    {0x24, L"Home", true},       {0x25, L"Left", true},         {0x26, L"Up", true},
    {0x27, L"Right", true},      {0x28, L"Down", true},         {0x2D, L"Insert", true},
    {0x2E, L"Delete", true},     {0x6A, L"Num Multiply", false}, {0x6B, L"Num Plus", false},
    {0x6D, L"Num Minus", false}, {0x6E, L"Num Decimal", false}, {0x6F, L"Num Divide", true},
};

struct ModifierName {
  uint32_t flag;
  const wchar_t* name;
};
// In the order names are written.
constexpr ModifierName kModifierNames[] = {
    {kModControl, L"Ctrl"}, {kModAlt, L"Alt"}, {kModShift, L"Shift"}, {kModWin, L"Win"}};

constexpr wchar_t kCodePrefix[] = L"Key ";

std::wstring Lower(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

std::wstring Decimal(uint32_t value) { return std::to_wstring(value); }

// A key code written out: 1 to 254 in decimal, as KeyName writes it (no sign, no leading zero).
std::optional<uint32_t> CodeFrom(const std::wstring& digits) {
  // The leading-zero check gives each code one spelling, and three digits keep the value small
  // before the range check. "Key 255" fails that check, and "Key 0" fails on its zero.
  if (digits.empty() || digits.size() > 3 || digits[0] == L'0') return std::nullopt;
  uint32_t value = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - L'0');
  }
  if (value > kHighestKey) return std::nullopt;
  return value;
}

std::wstring NameOfKey(uint32_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::wstring(1, static_cast<wchar_t>(key));
  // Example: 0x63 gives "Num 3", and 0x7A gives "F" + (10 + 1), that is "F11".
  if (key >= 0x60 && key <= 0x69) return L"Num " + Decimal(key - 0x60);
  if (key >= 0x70 && key <= 0x87) return L"F" + Decimal(key - 0x70 + 1);
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return named.name;
  }
  return kCodePrefix + Decimal(key);
}

std::optional<uint32_t> KeyOfName(const std::wstring& name) {
  const std::wstring lower = Lower(name);
  if (lower.size() == 1) {
    const wchar_t c = lower[0];
    if (c >= L'0' && c <= L'9') return static_cast<uint32_t>(c);
    // Letter key codes are the capitals, so a lower-case letter maps back up. Any other single
    // character names no key.
    if (c >= L'a' && c <= L'z') return static_cast<uint32_t>(c - L'a' + L'A');
    return std::nullopt;
  }
  // Numeric-keypad and function-key names are found by generating each name and comparing in lower
  // case.
  for (uint32_t key = 0x60; key <= 0x69; ++key) {
    if (lower == Lower(NameOfKey(key))) return key;
  }
  for (uint32_t key = 0x70; key <= 0x87; ++key) {
    if (lower == Lower(NameOfKey(key))) return key;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (lower == Lower(named.name)) return named.key;
  }
  const std::wstring prefix = Lower(kCodePrefix);
  if (lower.rfind(prefix, 0) == 0) return CodeFrom(lower.substr(prefix.size()));
  return std::nullopt;
}

bool IsExtendedKey(uint32_t key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return named.extended;
  }
  return false;
}

}  // namespace

HotKey DefaultCharacterKey(int n) { return {kModControl | kModAlt, static_cast<uint32_t>('0' + n)}; }

HotKey DefaultNextGameKey() { return {kModControl | kModAlt, '0'}; }

bool IsUsableKey(const HotKey& key) {
  // Example: Shift+A is refused because none of Ctrl, Alt or Win is set, while Ctrl+Shift+A
  // passes.
  if ((key.modifiers & ~kModAll) != 0 || (key.modifiers & (kModControl | kModAlt | kModWin)) == 0) return false;
  switch (key.key) {
    case 0x00:                                      // no key
    case 0x01: case 0x02: case 0x04: case 0x05: case 0x06:  // mouse buttons
    case 0x10: case 0x11: case 0x12:                // Shift, Ctrl, Alt
    case 0x5B: case 0x5C:                           // the Windows keys
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5:  // left and right modifiers
    case 0x7B:                                      // F12
      return false;
    default:
      // Codes without a name, up to 0xFE, are accepted too.
      return key.key <= kHighestKey;
  }
}

std::wstring KeyName(const HotKey& key) {
  if (key.IsNone()) return kNoKeyName;
  std::wstring name;
  for (const ModifierName& modifier : kModifierNames) {
    if (key.modifiers & modifier.flag) name += std::wstring(modifier.name) + L"+";
  }
  return name + NameOfKey(key.key);
}

std::optional<HotKey> ParseKeyName(const std::wstring& text) {
  const std::wstring whole = Trimmed(text);
  // Only the whole text means no key; "Ctrl+None" goes on and fails in KeyOfName.
  if (Lower(whole) == Lower(kNoKeyName)) return HotKey{};
  HotKey key;
  size_t start = 0;
  while (true) {
    // Each part before a plus is a modifier and the last part is the key. So "Ctrl+" fails on its
    // empty last part, and "A+B" fails because "A" is no modifier.
    const size_t plus = whole.find(L'+', start);
    const size_t length = plus == std::wstring::npos ? std::wstring::npos : plus - start;
    const std::wstring part = Trimmed(whole.substr(start, length));
    if (part.empty()) return std::nullopt;
    if (plus == std::wstring::npos) {
      // The last part is the key.
      const std::optional<uint32_t> code = KeyOfName(part);
      if (!code) return std::nullopt;
      key.key = *code;
      return key;
    }
    uint32_t flag = 0;
    for (const ModifierName& modifier : kModifierNames) {
      if (Lower(part) == Lower(modifier.name)) flag = modifier.flag;
    }
    // "control" is read as Ctrl too, though KeyName always writes "Ctrl".
    if (Lower(part) == L"control") flag = kModControl;
    // A modifier twice is a slip nobody means: the text names no combination.
    if (flag == 0 || (key.modifiers & flag) != 0) return std::nullopt;
    key.modifiers |= flag;
    start = plus + 1;
  }
}

HotKey KeyFromControlValue(uint32_t value) {
  // Example: 0x0633 has flags 0x06 (Ctrl and Alt) and key 0x33, giving Ctrl+Alt+3. The extended
  // bit is not read back.
  const uint32_t flags = (value >> 8) & 0xFF;
  HotKey key;
  key.key = value & 0xFF;
  if (key.key == 0) return {};
  if (flags & kControlCtrl) key.modifiers |= kModControl;
  if (flags & kControlAlt) key.modifiers |= kModAlt;
  if (flags & kControlShift) key.modifiers |= kModShift;
  return key;
}

// The Windows key has no control bit, so a Win combination loses it here.
uint32_t ControlValueOf(const HotKey& key) {
  if (key.IsNone()) return 0;
  uint32_t flags = 0;
  if (key.modifiers & kModControl) flags |= kControlCtrl;
  if (key.modifiers & kModAlt) flags |= kControlAlt;
  if (key.modifiers & kModShift) flags |= kControlShift;
  // Example: Ctrl+Alt+Home gives flags 0x02 | 0x04 | 0x08 = 0x0E and the value 0x0E24.
  if (IsExtendedKey(key.key)) flags |= kControlExtended;
  return ((flags & 0xFF) << 8) | (key.key & 0xFF);
}

}  // namespace shared
