#pragma once
// Reading a program's own command line the way the stand-in platform programs need it: words
// one by one, and the untouched rest after a word (arguments are passed on unchanged).

#include <string>
#include <vector>

namespace standin {

struct Word {
  std::wstring text;  // without its double quotes
  size_t end = 0;     // index just past the word in the command line
};

std::vector<Word> SplitWords(const std::wstring& commandLine);
// The text after the word ending at `end`, without the one space that separates them.
std::wstring RestAfter(const std::wstring& commandLine, size_t end);
// The arguments of this process: its command line after the program word.
std::wstring OwnArguments();

}  // namespace standin
