// The characters' keys as values: their defaults, names and parsing, which combinations may be
// keys, the system control's values, keys given twice and the next playing character.

#include <gtest/gtest.h>

#include "launcher/character_keys_rule.h"
#include "shared/hot_keys.h"
#include "shared/text.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

// The modifier constants are bit flags, so OR joins them; Ctrl with Alt is the pair every default
// character key uses.
constexpr uint32_t kCtrlAlt = kModControl | kModAlt;

// Settings::characterKeys is indexed from 1, so slot n holds character n's key and index 0 is not
// checked here.
TEST(CharacterKeys, DefaultsAreCtrlAltAndTheCharactersNumber) {
  for (int n = 1; n <= kMaxCharacters; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(KeyName(DefaultCharacterKey(n)), L"Ctrl+Alt+" + std::to_wstring(n));
    EXPECT_TRUE(IsUsableKey(DefaultCharacterKey(n)));
    EXPECT_EQ(Settings{}.characterKeys[n], DefaultCharacterKey(n));
  }
  // The next-game key takes the digit 0, which no character number from 1 upward uses, so it
  // differs from each default checked above.
  EXPECT_EQ(KeyName(DefaultNextGameKey()), L"Ctrl+Alt+0");
  EXPECT_EQ(Settings{}.nextGameKey, DefaultNextGameKey());
  EXPECT_FALSE(Settings{}.characterKeysOn) << "off until the player turns it on";
  // A default-built KeyProblems stands for no problem in any slot; FindDoubleKeys is run over all
  // kMaxCharacters, not just a smaller count.
  EXPECT_EQ(FindDoubleKeys(KeysOf(Settings{}), kMaxCharacters), KeyProblems{}) << "the defaults never clash";
}

TEST(CharacterKeys, NamesAndParsingGoBothWays) {
  struct Case {
    HotKey key;
    const wchar_t* name;
  } cases[] = {
      {{kCtrlAlt, '3'}, L"Ctrl+Alt+3"},
      {{kCtrlAlt | kModShift, 'K'}, L"Ctrl+Alt+Shift+K"},
      {{kModWin | kModAlt, 0x70}, L"Alt+Win+F1"},
      {{kModControl, 0x87}, L"Ctrl+F24"},
      {{kModAlt, 0x60}, L"Alt+Num 0"},
      {{kModControl, 0x6B}, L"Ctrl+Num Plus"},  // no plus sign inside a key's name
      {{kCtrlAlt, 0x21}, L"Ctrl+Alt+Page Up"},
      {{kCtrlAlt, 0x26}, L"Ctrl+Alt+Up"},
      {{kCtrlAlt, 0xBA}, L"Ctrl+Alt+Key 186"},  // a key without a name of its own keeps its code
      {{}, L"None"},
  };
  // Each case runs both ways: KeyName must give the text, and ParseKeyName of that text must give
  // the same key back.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    EXPECT_EQ(KeyName(c.key), c.name);
    const std::optional<HotKey> parsed = ParseKeyName(c.name);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.key);
  }
  // Every code a key can have comes back as itself.
  for (uint32_t code = 1; code <= 0xFE; ++code) {
    // Codes 1 to 0xFE include ones without a name, which come out as "Key N" as the 0xBA case
    // shows; codes 0 and 0xFF are left out because parsing refuses them.
    const HotKey key{kCtrlAlt, code};
    const std::optional<HotKey> parsed = ParseKeyName(KeyName(key));
    ASSERT_TRUE(parsed.has_value()) << code;
    EXPECT_EQ(*parsed, key) << code;
  }
}

// What a person may have typed into the settings file.
TEST(CharacterKeys, ParsingTakesWhatAPersonTypesAndRefusesTheRest) {
  // A nullopt key means the text must be refused; why names the case in the failure trace.
  struct Case {
    const wchar_t* text;
    std::optional<HotKey> key;
    const char* why;
  } cases[] = {
      {L"ctrl+alt+3", HotKey{kCtrlAlt, '3'}, "letter case does not matter"},
      {L" Alt + Ctrl + q ", HotKey{kCtrlAlt, 'Q'}, "spaces and another order"},
      {L"Control+Alt+F5", HotKey{kCtrlAlt, 0x74}, "Control for Ctrl"},
      {L"CTRL+ALT+PAGE DOWN", HotKey{kCtrlAlt, 0x22}, "a named key in capitals"},
      {L"none", HotKey{}, "no key"},
      {L"", std::nullopt, "empty"},
      {L"Ctrl+Alt+", std::nullopt, "no key after the last plus"},
      {L"Ctrl++3", std::nullopt, "an empty part"},
      {L"Ctrl+Ctrl+3", std::nullopt, "a modifier twice"},
      {L"Ctrl+Alt", std::nullopt, "only modifiers"},
      {L"Ctrl+3+4", std::nullopt, "two keys"},
      {L"Hyper+3", std::nullopt, "no such modifier"},
      {L"Ctrl+Alt+Banana", std::nullopt, "no such key"},
      {L"Ctrl+Alt+Key 0", std::nullopt, "no key code 0"},
      {L"Ctrl+Alt+Key 255", std::nullopt, "no key code 255"},
      {L"Ctrl+Alt+Key 065", std::nullopt, "a leading zero"},
      {L"Ctrl+Alt+Key -5", std::nullopt, "a sign"},
      {L"Ctrl+Alt+Key 99999999999", std::nullopt, "a number too long"},
      {L"Ctrl+Alt+\u0663", std::nullopt, "a digit of another script"},
      {L"Ctrl+Alt+F25", std::nullopt, "no F25"},
      {L"Ctrl+Alt+Num 10", std::nullopt, "no tenth number-pad digit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ParseKeyName(c.text), c.key);
  }
  // Building the string with an explicit length of 11 keeps the trailing null inside it; the
  // parser must refuse it rather than stop reading at the null.
  EXPECT_EQ(ParseKeyName(std::wstring(L"Ctrl+Alt+3\0", 11)), std::nullopt) << "a null inside the text";
}

// By the cases, a usable key needs Ctrl, Alt or Win, may add Shift, must have a real key code that
// is neither a modifier, a mouse button, F12 nor 255, and no bits outside the modifiers.
TEST(CharacterKeys, OnlyCombinationsWithCtrlAltOrWinAreKeys) {
  struct Case {
    HotKey key;
    bool usable;
    const char* why;
  } cases[] = {
      {{kCtrlAlt, '3'}, true, "the defaults' kind"},
      {{kModAlt, 'Q'}, true, "Alt alone with a key"},
      {{kModWin | kModShift, 'Q'}, true, "Win with Shift"},
      {{0, '3'}, false, "a plain key would be taken from all typing"},
      {{kModShift, '3'}, false, "Shift alone only types"},
      {{kCtrlAlt, 0}, false, "no key"},
      {{kCtrlAlt, 0x11}, false, "Ctrl itself as the key"},
      {{kCtrlAlt, 0xA4}, false, "left Alt as the key"},
      {{kCtrlAlt, 0x5B}, false, "the Windows key as the key"},
      {{kCtrlAlt, 0x01}, false, "a mouse button"},
      {{kCtrlAlt, 0x7B}, false, "F12 belongs to debuggers"},
      {{kCtrlAlt, 0xFF}, false, "no key code 255"},
      {{kCtrlAlt | 0x4000, '3'}, false, "a flag that is no modifier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsUsableKey(c.key), c.usable);
  }
}

// The system's hot-key control: key code low, its own modifier bits (Shift 1, Ctrl 2, Alt 4,
// extended 8) high.
TEST(CharacterKeys, ControlValuesMapToTheKeysModifiers) {
  // Worked: 0x0633 has high byte 0x06, Ctrl 2 plus Alt 4, and low byte 0x33, the '3', so it is
  // Ctrl+Alt+3; 0x0E24 adds the extended bit 8 to Home.
  struct Case {
    uint32_t value;
    HotKey key;
    // back can differ from value: 0x0624 reads as Home too, but the control is always given
    // 0x0E24, and 0x0600 gives 0.
    uint32_t back;  // what the control is given for the key
  } cases[] = {
      {0x0633, {kCtrlAlt, '3'}, 0x0633},
      {0x0741, {kCtrlAlt | kModShift, 'A'}, 0x0741},
      {0x0470, {kModAlt, 0x70}, 0x0470},
      {0x0E24, {kCtrlAlt, 0x24}, 0x0E24},  // Home: extended, or the control would say Num 7
      {0x0624, {kCtrlAlt, 0x24}, 0x0E24},
      {0x0000, {}, 0x0000},
      {0x0600, {}, 0x0000},  // modifiers without a key are no key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(KeyFromControlValue(c.value), c.key);
    // The way back is checked on its own because it need not return the value the control
    // reported.
    EXPECT_EQ(ControlValueOf(c.key), c.back);
  }
}

// Every slot up to kMaxCharacters gets the name "Hero n", even above count, so the texts can name
// any character; listed pairs override slots, and kNextGameSlot goes to nextGameKey.
Settings WithKeys(int count, std::initializer_list<std::pair<int, HotKey>> keys) {
  Settings settings;
  settings.characterCount = count;
  // Slots not listed keep their default keys, so character 3 still holds Ctrl+Alt+3, and that is
  // what the cases below clash with.
  for (int n = 1; n <= kMaxCharacters; ++n) settings.names[n] = L"Hero " + std::to_wstring(n);
  for (const auto& [slot, key] : keys) {
    if (slot == kNextGameSlot) {
      settings.nextGameKey = key;
    } else {
      settings.characterKeys[slot] = key;
    }
  }
  return settings;
}

// A key given twice stays with the first in the order characters 1 to the count, then the
// next-game key; the later one gets none, and the page says who has it.
TEST(CharacterKeys, AKeyGivenTwiceStaysWithTheFirst) {
  const HotKey three{kCtrlAlt, '3'};
  // Worked: with count 3 and slot 2 given Ctrl+Alt+3, character 3's default is the same key;
  // character 2 comes first, so slot 3 is flagged and its text names Hero 2. With count 2,
  // character 3 is not played, so the next-game key is left alone.
  struct Case {
    Settings settings;
    // The same slot listed twice would keep only the later text, so each case lists a slot at most
    // once.
    std::vector<std::pair<int, std::wstring>> problems;  // slot and the page's text
    const char* why;
  } cases[] = {
      {WithKeys(3, {{2, three}}), {{3, L"Ctrl+Alt+3 is already the key of Hero 2"}}, "the later character loses it"},
      {WithKeys(3, {{kNextGameSlot, three}}),
       {{kNextGameSlot, L"Ctrl+Alt+3 is already the key of Hero 3"}},
       "the next-game key comes after the characters"},
      {WithKeys(2, {{kNextGameSlot, three}}), {}, "character 3 is not played: no clash"},
      {WithKeys(6, {{4, three}, {5, three}}),
       {{4, L"Ctrl+Alt+3 is already the key of Hero 3"}, {5, L"Ctrl+Alt+3 is already the key of Hero 3"}},
       "three times: both later ones name the first"},
      {WithKeys(3, {{1, HotKey{}}, {2, HotKey{}}}), {}, "no key clashes with nobody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const KeySet keys = KeysOf(c.settings);
    const KeyProblems problems = FindDoubleKeys(keys, c.settings.characterCount);
    // Every slot is checked, so any slot without an expected text must give an empty text and a
    // kind other than Twice.
    for (int slot = 0; slot < kKeySlots; ++slot) {
      SCOPED_TRACE(slot);
      std::wstring expected;
      // The expected text is found by scanning the case's list; a slot that is absent keeps an
      // empty string.
      for (const auto& [at, text] : c.problems) {
        if (at == slot) expected = text;
      }
      EXPECT_EQ(KeyProblemText(keys[slot], problems[slot], c.settings.names), expected);
      EXPECT_EQ(problems[slot].kind == KeyProblemKind::Twice, !expected.empty());
    }
  }
  const Settings names = WithKeys(2, {});
  // A Taken problem names no character, so the number beside it does not appear in the text.
  EXPECT_EQ(KeyProblemText(three, {KeyProblemKind::Taken, 3}, names.names), L"Ctrl+Alt+3 is used by another program");
  // A Twice problem that points at kNextGameSlot names the next-game key instead of a character.
  EXPECT_EQ(KeyProblemText(three, {KeyProblemKind::Twice, kNextGameSlot}, names.names),
            L"Ctrl+Alt+3 is already the key for the next playing character");
  // A default-built problem gives an empty text.
  EXPECT_EQ(KeyProblemText(three, {}, names.names), L"");
}

// Index 0 of Playing is unused; by the cases, the search starts after front and wraps past count
// to 1, skips characters not playing or above count, treats a front of 0 or above count as none,
// and gives 0 when nobody plays.
TEST(CharacterKeys, NextPlayingCharacterGoesOnInOrderAndWrapsAround) {
  using Playing = std::array<bool, kMaxCharacters + 1>;
  // Worked: playing {-, yes, no, yes}, count 3, front 1: character 2 is not playing, 3 is, so the
  // next is 3.
  struct Case {
    Playing playing;
    int count;
    int front;
    int next;
    const char* why;
  } cases[] = {
      {{false, true, true, true}, 3, 1, 2, "the one after the game in front"},
      {{false, true, true, true}, 3, 3, 1, "after the last comes the first"},
      {{false, true, false, true}, 3, 1, 3, "a character not playing is passed over"},
      {{false, true, true, false}, 3, 0, 1, "no game of ours in front: the first playing"},
      {{false, false, true, false}, 3, 2, 2, "the only one playing stays in front"},
      {{false, false, false, false}, 3, 0, 0, "nobody plays"},
      {{false, true, false, false, false, false, true}, 3, 1, 1, "a character above the count is not played"},
      {{false, true, true, false, false, false, false}, 2, 5, 1, "a front above the count counts as none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(NextPlayingCharacter(c.playing, c.count, c.front), c.next);
  }
}

TEST(CharacterKeys, HotKeyIdsComeBackAsTheirSlots) {
  // HotKeyId and SlotOfHotKeyId must be inverses over every slot from 0 to kKeySlots - 1.
  for (int slot = 0; slot < kKeySlots; ++slot) EXPECT_EQ(SlotOfHotKeyId(HotKeyId(slot)), slot);
  // The id just below the first slot's, the id one past the last slot and 0 all map to -1, so
  // stray ids are never taken for a slot.
  EXPECT_EQ(SlotOfHotKeyId(HotKeyId(0) - 1), -1);
  EXPECT_EQ(SlotOfHotKeyId(HotKeyId(kKeySlots)), -1);
  EXPECT_EQ(SlotOfHotKeyId(0), -1);
  // The order is characters 1 to the count, then the next-game slot, the same order in which the
  // first holder keeps a shared key.
  EXPECT_EQ(SlotsInOrder(3), (std::vector<int>{1, 2, 3, kNextGameSlot}));
}

}  // namespace
