/*
 * Builds the launcher page's words: each character button's caption from its display state, the
 * play-all caption, the add-character question and status line, and the help text.
 * CharacterCaption takes the words from CharacterCaptionWords and the name's position from
 * CaptionNameFrom, so the two helpers must agree on where the name sits in every label. HelpBody
 * picks a two-character wording or a listing of every extra character, then appends HelpTail,
 * which offers adding characters only while fewer than the maximum are shown.
 */
#include "launcher/roster_texts.h"

#include <vector>

#include "shared/settings.h"
#include "ui/page.h"

namespace launcher {

namespace {

ButtonCaption CharacterCaptionWords(const CharacterState& state, int number, const std::wstring& name) {
  // A starting character's sublabel depends on whether Steam's sign-in window is shown. An idle
  // button names the account instead: "Your usual Steam account" for character 1, "Steam account
  // N" for the others.
  switch (DisplayStateOf(state)) {
    case DisplayState::Playing:
      return {name + L" is playing", L"Click to show its window", ui::Blue};
    case DisplayState::Starting:
      return {L"Starting " + name + L"...",
              state.signInShown ? L"Steam wants you to sign in - see its window" : L"This can take a minute", ui::Grey};
    case DisplayState::Idle:
      break;
  }
  return {L"\u25B6  Play " + name, number == 1 ? L"Your usual Steam account" : L"Steam account " + std::to_wstring(number),
          ui::Green};
}

// Where the name begins in each caption: after "Starting ", or the play triangle, two spaces
// and "Play ".
size_t CaptionNameFrom(const CharacterState& state) {
  // These counts are the lengths of the prefixes CharacterCaptionWords writes: "Starting " is 9
  // characters, and the triangle, two spaces and "Play " are 1+2+5 = 8. A playing label starts
  // with the name. Changing a prefix there means changing its number here.
  switch (DisplayStateOf(state)) {
    case DisplayState::Playing: return 0;
    case DisplayState::Starting: return 9;
    case DisplayState::Idle: break;
  }
  return 8;
}

}  // namespace

ButtonCaption CharacterCaption(const CharacterState& state, int number, const std::wstring& name) {
  ButtonCaption caption = CharacterCaptionWords(state, number, name);
  caption.nameFrom = CaptionNameFrom(state);
  // Together with nameFrom, this marks the name as the part of the label that gives way when the
  // label is too wide. For an idle "Ana" the label is "▶  Play Ana", with nameFrom 8 and nameCount
  // 3.
  caption.nameCount = name.size();
  return caption;
}

std::wstring PlayAllLabel(int characterCount) {
  // Exactly two characters read "Play both"; any other count, for example 4, gives "Play all 4".
  if (characterCount == 2) return L"\u25B6\u25B6  Play both";
  return L"\u25B6\u25B6  Play all " + std::to_wstring(characterCount);
}

std::wstring AddCharacterHeading(int number) { return L"Add Character " + std::to_wstring(number) + L"?"; }

std::wstring AddCharacterBody(int number) {
  // The same number serves as both the character number and the account number, because character
  // k uses Steam account k.
  const std::wstring n = std::to_wstring(number);
  return L"Each character needs a Steam account of its own. Character " + n + L" will use Steam account " + n +
         L": the first time you press its button, Steam asks you to sign in to it.\n\n"
         L"You can give it its name with \"Names and characters\".\n\n"
         L"Each character also needs memory: three or more at once want a reasonably strong computer.";
}

std::wstring AddedStatus(const std::wstring& name) {
  return L"Added " + name + L". Press its button to sign in with its Steam account.";
}

namespace {

// "A", "A and B", "A, B and C".
std::wstring NameList(const std::vector<std::wstring>& names) {
  std::wstring list;
  for (size_t i = 0; i < names.size(); ++i) {
    // This adds a separator before each name after the first: " and " before the last name, ", "
    // elsewhere. For three names, i=1 adds ", " and i=2 adds " and ". A single name gets no
    // separator, and an empty list gives an empty string.
    if (i > 0) list += i + 1 == names.size() ? L" and " : L", ";
    list += names[i];
  }
  return list;
}

// The part of the help every roster shares: how to stop, what goes wrong, the game's rule.
std::wstring HelpTail(bool canAddMore) {
  // The first literal is wrapped in std::wstring so that the + chain concatenates strings; the
  // conditional's branches are plain wide-character pointers.
  return std::wstring(L"\u2022 To stop playing, close the game windows as you always do.\n") +
         (canAddMore ? L"\u2022 More characters: \"+ Add another character\". Each needs its own Steam account.\n" : L"") +
         L"\u2022 Low on memory? \"Names and characters\" can close the extra Steam once a game has started (off "
         L"unless you turn it on).\n\n"
         L"If something does not work\n"
         L"\u2022 A game does not start: close all Velmora Chronicles windows, wait a minute, press Play again.\n"
         L"\u2022 Steam asks for a code: it is in the email of that Steam account.\n"
         L"\u2022 Still stuck: restart the computer, then press Play again.\n\n"
         L"Game rule: during game events, at most two accounts may be logged in at the same time.";
}

}  // namespace

std::wstring HelpBody(const std::array<std::wstring, 8>& names, int characterCount) {
  // With two or fewer characters, the help speaks only of names[1] and names[2] and always offers
  // adding more.
  if (characterCount <= 2) {
    return L"\u2022 " + names[1] + L" plays on your usual Steam account.\n\u2022 " + names[2] +
           L" plays on your second Steam account. The first time, Steam asks you to sign in to it. After that it "
           L"remembers.\n"
           L"\u2022 \"Play both\" (\"Play all\" with more characters) starts them together. Each game window shows the "
           L"character's name at the top.\n" +
           HelpTail(true);
  }
  // With more characters the help names every one of them, as the page shows them.
  const std::vector<std::wstring> others(names.begin() + 2, names.begin() + 1 + characterCount);
  // others holds names[2] through names[characterCount], because begin()+1+characterCount is one
  // past that index; a count of 4 gives "B, C and D". Adding more is offered only while
  // characterCount is below shared::kMaxCharacters.
  return L"\u2022 " + names[1] + L" plays on your usual Steam account.\n\u2022 " + NameList(others) +
         L" play on your other Steam accounts, one account each. The first time, Steam asks you to sign in to each "
         L"of them. After that it remembers.\n"
         L"\u2022 \"Play all\" starts them together. Each game window shows the character's name at the top.\n" +
         HelpTail(characterCount < shared::kMaxCharacters);
}

}  // namespace launcher
