#pragma once
// The utility's console: attached or allocated at start-up, and its printing.

#include <string>
#include <string_view>

namespace freshen {

// Attaches to the parent's console or makes one, and points the standard handles at it.
void SetUpConsole();
// Prints a text and, unless told otherwise, an end of line. To a console the text goes as
// wide characters; to a file or pipe as UTF-8.
void Print(const std::wstring& text, bool endOfLine = true);
// Prints a downloaded body: each byte as one character on a console, the bytes unchanged to a
// file or pipe.
void PrintBody(std::string_view bytes);
// Reads one character from the standard input.
void WaitForEnter();

}  // namespace freshen
