/*
 * Pure rules with no state between calls: the launcher gathers each slot's key from the settings,
 * walks the slots in SlotsInOrder so that the first slot holding a key keeps it and later ones are
 * marked Twice, maps slots to hot-key ids and back, and picks the character the next-game key
 * brings forward.
 */
#include "launcher/character_keys_rule.h"

using namespace shared;

namespace launcher {

namespace {

// Hot-key ids of programs lie below 0xC000; these stay clear of anything else the window uses.
constexpr int kHotKeyIdBase = 0x100;

}  // namespace

KeySet KeysOf(const Settings& settings) {
  KeySet keys{};
  keys[kNextGameSlot] = settings.nextGameKey;
  // All character keys are copied whatever the count; only SlotsInOrder limits which slots count.
  for (int n = 1; n <= kMaxCharacters; ++n) keys[n] = settings.characterKeys[n];
  return keys;
}

std::vector<int> SlotsInOrder(int characterCount) {
  std::vector<int> slots;
  for (int n = 1; n <= characterCount && n <= kMaxCharacters; ++n) slots.push_back(n);
  slots.push_back(kNextGameSlot);
  return slots;
}

KeyProblems FindDoubleKeys(const KeySet& keys, int characterCount) {
  KeyProblems problems{};
  const std::vector<int> order = SlotsInOrder(characterCount);
  for (size_t i = 0; i < order.size(); ++i) {
    const HotKey& key = keys[order[i]];
    if (key.IsNone()) continue;
    // Only earlier slots are searched, and the first match wins: with characters 1 and 3 and the
    // next-game key all set to one key, 3 and 0 are both marked Twice with firstSlot 1.
    for (size_t j = 0; j < i; ++j) {
      if (keys[order[j]] == key) {
        problems[order[i]] = {KeyProblemKind::Twice, order[j]};
        break;
      }
    }
  }
  return problems;
}

std::wstring KeySlotLabel(int slot, const std::array<std::wstring, kNameSlots>& names) {
  if (slot == kNextGameSlot) return L"The next playing character";
  return names[slot];
}

std::wstring KeyProblemText(const HotKey& key, const KeyProblem& problem,
                            const std::array<std::wstring, kNameSlots>& names) {
  switch (problem.kind) {
    case KeyProblemKind::Taken: return KeyName(key) + L" is used by another program";
    case KeyProblemKind::Twice:
      if (problem.firstSlot == kNextGameSlot) {
        return KeyName(key) + L" is already the key for the next playing character";
      }
      return KeyName(key) + L" is already the key of " + names[problem.firstSlot];
    case KeyProblemKind::None: break;
  }
  return L"";
}

int NextPlayingCharacter(const std::array<bool, kMaxCharacters + 1>& playing, int characterCount, int front) {
  const int count = characterCount < kMaxCharacters ? characterCount : kMaxCharacters;
  if (count < 1) return 0;
  const int from = front >= 1 && front <= count ? front : 0;
  for (int step = 1; step <= count; ++step) {
    // With count 4 and front 3 the steps try 4, 1, 2, then 3 last; with no front they try 1 to 4.
    const int n = (from + step - 1) % count + 1;
    if (playing[n]) return n;
  }
  return 0;
}

int HotKeyId(int slot) { return kHotKeyIdBase + slot; }

int SlotOfHotKeyId(int id) {
  const int slot = id - kHotKeyIdBase;
  // Ids outside the slots' range give -1.
  return slot >= 0 && slot < kKeySlots ? slot : -1;
}

}  // namespace launcher
