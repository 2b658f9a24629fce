/*
 * Turns the installer's command line into ClassicArguments: "/s" and "/uninstall", in any case,
 * set their flags. Any other word marks the call invalid while parsing goes on. An empty line
 * means a valid install with questions.
 */
#include "standins/cloister/classic/arguments.h"

#include "shared/text.h"
#include "standins/common/command_line.h"

using namespace shared;

namespace standin {

ClassicArguments ParseClassicArguments(const std::wstring& arguments) {
  ClassicArguments parsed;
  for (const Word& word : SplitWords(arguments)) {
    const std::wstring option = ToLower(word.text);
    if (option == L"/s") {
      parsed.silent = true;
    } else if (option == L"/uninstall") {
      parsed.uninstall = true;
    } else {
      parsed.valid = false;
    }
  }
  return parsed;
}

}  // namespace standin
