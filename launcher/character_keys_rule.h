#pragma once
// "Keys bring a character's game to the front": which key each character gets, the keys given
// twice, the next playing character for the next-game key, and the texts the options page shows.
// Pure rules; launcher/character_keys.cpp registers the keys and answers them.

#include <array>
#include <string>
#include <vector>

#include "shared/hot_keys.h"
#include "shared/settings.h"

namespace launcher {

// A key's slot: 1 to 6 are the characters' keys, 0 the key for the next playing character.
inline constexpr int kNextGameSlot = 0;
inline constexpr int kKeySlots = shared::kMaxCharacters + 1;
using KeySet = std::array<shared::HotKey, kKeySlots>;

KeySet KeysOf(const shared::Settings& settings);
// The slots that count with `characterCount` characters, in the order in which a key given
// twice stays with the first: characters 1 to the count, then the next-game key.
std::vector<int> SlotsInOrder(int characterCount);

enum class KeyProblemKind {
  None,
  Twice,  // an earlier slot has the same key: this slot gets none
  Taken,  // another program holds it: this slot gets none
};
struct KeyProblem {
  KeyProblemKind kind = KeyProblemKind::None;
  int firstSlot = 0;  // for Twice: the slot that keeps the key
  bool operator==(const KeyProblem&) const = default;
};
using KeyProblems = std::array<KeyProblem, kKeySlots>;

// The slots in use whose key an earlier one already has. Slots with no key and slots out of use
// clash with nobody.
KeyProblems FindDoubleKeys(const KeySet& keys, int characterCount);

// What the options page says of a slot's key that does not work: "Ctrl+Alt+3 is used by another
// program", or which slot has it already. Empty for no problem.
std::wstring KeyProblemText(const shared::HotKey& key, const KeyProblem& problem,
                            const std::array<std::wstring, shared::kNameSlots>& names);
// The name the page gives a slot: the character's name, or the next-game key's.
std::wstring KeySlotLabel(int slot, const std::array<std::wstring, shared::kNameSlots>& names);

// The playing character whose game the next-game key brings to the front: the first one after
// `front` (the character whose game is in front; 0 when none is) in character order, from the
// first again after the last. 0 when nobody of the first `characterCount` plays.
int NextPlayingCharacter(const std::array<bool, shared::kMaxCharacters + 1>& playing, int characterCount, int front);

// The id a slot's key is registered with for the launcher window, and back; -1 for another id.
int HotKeyId(int slot);
int SlotOfHotKeyId(int id);

}  // namespace launcher
