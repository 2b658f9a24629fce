/*
 * Converts between character numbers and box names, and back. The prefix is compared without
 * regard to case, and only plain decimal digits may follow it.
 */
#include "shared/box_names.h"

#include "shared/text.h"

namespace shared {

namespace {

constexpr wchar_t kBoxPrefix[] = L"VelmoraAccount";
constexpr size_t kBoxPrefixLength = sizeof kBoxPrefix / sizeof kBoxPrefix[0] - 1;

}  // namespace

std::wstring BoxName(int number) { return kBoxPrefix + std::to_wstring(number); }

int BoxNumber(const std::wstring& boxName) {
  if (boxName.empty()) return 1;
  // The bare prefix with no digits, or any other name, is not one of these boxes.
  if (!StartsWithNoCase(boxName, kBoxPrefix) || boxName.size() == kBoxPrefixLength) return 0;
  int value = 0;
  for (size_t i = kBoxPrefixLength; i < boxName.size(); ++i) {
    const wchar_t c = boxName[i];
    if (c < L'0' || c > L'9') return 0;
    // Leading zeros are accepted, so "VelmoraAccount007" gives 7.
    value = value * 10 + (c - L'0');
    // Stopping above 99 keeps the value from overflowing on long digit runs. "VelmoraAccount100"
    // gives 0.
    if (value > 99) return 0;
  }
  // "VelmoraAccount1" and "VelmoraAccount0" give 0, since character 1 has no box.
  return value < 2 ? 0 : value;
}

}  // namespace shared
