#pragma once
// What the launcher page says: button captions by a character's state, the play-all caption,
// and the texts of the add-character question and of the help.

#include <array>
#include <string>

#include "launcher/character_state.h"

namespace launcher {

struct ButtonCaption {
  std::wstring label;
  std::wstring sublabel;
  int style = 0;  // ui::ButtonStyle
  size_t nameFrom = 0;  // where the name is in the label: it gives way when the label is too wide
  size_t nameCount = 0;
};

ButtonCaption CharacterCaption(const CharacterState& state, int number, const std::wstring& name);
std::wstring PlayAllLabel(int characterCount);

std::wstring AddCharacterHeading(int number);
std::wstring AddCharacterBody(int number);
std::wstring AddedStatus(const std::wstring& name);
// The help names the characters 1 to `characterCount` of `names`.
std::wstring HelpBody(const std::array<std::wstring, 8>& names, int characterCount);

}  // namespace launcher
