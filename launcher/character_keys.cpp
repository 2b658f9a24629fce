// The characters' keys at work: registered for the launcher window while the switch is on,
// given back when it goes off, while the names page is open and when the launcher ends, and
// answered by bringing a game in front or by starting its character as its button would.

#include "launcher/character_keys.h"

#include "launcher/character_keys_rule.h"
#include "launcher/front_game.h"
#include "launcher/launcher_page.h"
#include "launcher/window_scan.h"
#include "shared/log.h"

using namespace shared;

namespace launcher {

namespace {

static_assert(kModAlt == MOD_ALT && kModControl == MOD_CONTROL && kModShift == MOD_SHIFT && kModWin == MOD_WIN,
              "the key records hold RegisterHotKey's own modifier flags");

#ifndef MOD_NOREPEAT
constexpr UINT MOD_NOREPEAT = 0x4000;
#endif

// Any id of the program's range does for the moment a key is tried.
constexpr int kProbeId = 0xBFFF;

std::wstring SlotName(int slot) {
  return slot == kNextGameSlot ? std::wstring(L"the next game") : L"character " + std::to_wstring(slot);
}

}  // namespace

bool RegisterKey(HWND window, int id, const HotKey& key) {
  if (RegisterHotKey(window, id, key.modifiers | MOD_NOREPEAT, key.key)) return true;
  // Systems before Windows 7 know no MOD_NOREPEAT and refuse the whole call for it.
  if (GetLastError() != ERROR_INVALID_PARAMETER) return false;
  return RegisterHotKey(window, id, key.modifiers, key.key) != 0;
}

bool IsKeyFree(HWND window, const HotKey& key) {
  if (!RegisterKey(window, kProbeId, key)) return false;
  UnregisterHotKey(window, kProbeId);
  return true;
}

void Launcher::RegisterCharacterKeys() {
  UnregisterCharacterKeys();
  // A close that came meanwhile has destroyed the window: nothing is registered for it.
  if (!settings.characterKeysOn || !IsWindow(hwnd)) return;
  const KeySet keys = KeysOf(settings);
  const KeyProblems doubles = FindDoubleKeys(keys, settings.characterCount);
  for (int slot : SlotsInOrder(settings.characterCount)) {
    const HotKey& key = keys[slot];
    if (!IsUsableKey(key) || doubles[slot].kind != KeyProblemKind::None) continue;
    if (RegisterKey(hwnd, HotKeyId(slot), key)) {
      keysRegistered[slot] = true;
    } else {
      const DWORD error = GetLastError();
      WriteLog(L"the key " + KeyName(key) + L" of " + SlotName(slot) + L" is used by another program (error " +
               std::to_wstring(error) + L"): " + SlotName(slot) + L" has no key");
    }
  }
}

void Launcher::UnregisterCharacterKeys() {
  for (int slot = 0; slot < kKeySlots; ++slot) {
    if (!keysRegistered[slot]) continue;
    UnregisterHotKey(hwnd, HotKeyId(slot));
    keysRegistered[slot] = false;
  }
}

void Launcher::CharacterKeyPressed(int slot) {
  if (slot < 0 || slot >= kKeySlots || !keysRegistered[slot]) return;
  if (slot == kNextGameSlot) {
    std::array<bool, kMaxCharacters + 1> playing{};
    int front = 0;
    const DWORD frontProcess = ForegroundProcessId();
    for (int n = 1; n <= settings.characterCount; ++n) {
      playing[n] = characters[n].gameProcessId != 0;
      if (playing[n] && characters[n].gameProcessId == frontProcess) front = n;
    }
    const int next = NextPlayingCharacter(playing, settings.characterCount, front);
    if (next != 0) BringWindowToFront(FindGameWindow(characters[next].gameProcessId));
    return;
  }
  if (slot > settings.characterCount) return;
  if (characters[slot].gameProcessId != 0) {
    BringWindowToFront(FindGameWindow(characters[slot].gameProcessId));
    return;
  }
  // As its button: a start or another wait under way, or a paced "Play all", starts nobody;
  // nor does a message open over the launcher, which holds its buttons meanwhile.
  if (WaitUnderWay() || PacedWaitUnderWay()) return;
  if (!IsWindowEnabled(hwnd)) {
    WriteLog(L"key " + KeyName(settings.characterKeys[slot]) + L" came while a message was open; nobody is started");
    return;
  }
  WriteLog(L"key " + KeyName(settings.characterKeys[slot]) + L": starting character " + std::to_wstring(slot));
  // What the start says, and any question it asks, is seen over the launcher window.
  BringWindowToFront(hwnd);
  OnButton(kCharacterButtonBase + slot);
}

}  // namespace launcher
