/*
 * Splits a command line into words and recovers the untouched text after a word, so a program can
 * pass its arguments on unchanged.
 */
#include "standins/common/command_line.h"

#include <windows.h>

namespace standin {

// Double quotes toggle a mode in which spaces and tabs belong to the word; the quotes are dropped
// and backslashes have no special meaning. Example: "a b"c d gives "a bc" ending at 6 and "d"
// ending at 8.
std::vector<Word> SplitWords(const std::wstring& commandLine) {
  std::vector<Word> words;
  size_t pos = 0;
  while (pos < commandLine.size()) {
    while (pos < commandLine.size() && (commandLine[pos] == L' ' || commandLine[pos] == L'\t')) ++pos;
    if (pos >= commandLine.size()) break;
    Word word;
    bool quoted = false;
    while (pos < commandLine.size() && (quoted || (commandLine[pos] != L' ' && commandLine[pos] != L'\t'))) {
      if (commandLine[pos] == L'"') {
        quoted = !quoted;
      } else {
        word.text += commandLine[pos];
      }
      ++pos;
    }
    word.end = pos;
    words.push_back(word);
  }
  return words;
}

std::wstring RestAfter(const std::wstring& commandLine, size_t end) {
  if (end >= commandLine.size()) return {};
  // Only one separating space is dropped; any further spaces stay in the rest.
  return commandLine.substr(commandLine[end] == L' ' ? end + 1 : end);
}

std::wstring OwnArguments() {
  const std::wstring line = GetCommandLineW();
  const std::vector<Word> words = SplitWords(line);
  if (words.empty()) return {};
  return RestAfter(line, words.front().end);
}

}  // namespace standin
