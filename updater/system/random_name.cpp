/*
 * Draws eight bytes from the system's preferred random generator and spells them as lower-case
 * hexadecimal.
 */
#include "updater/system/random_name.h"

#include <windows.h>
#include <bcrypt.h>

namespace freshen {

std::wstring RandomNamePart() {
  unsigned char bytes[8] = {};
  if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return {};
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  for (unsigned char byte : bytes) {
    // The high nibble comes first, so a byte 0xa7 gives "a7".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

}  // namespace freshen
