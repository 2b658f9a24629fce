#pragma once
// What the launcher's commands ("--report", "--check-update") print: the launcher is a window
// program with no console of its own.

#include <string>

namespace launcher {

// Writes `text` to the standard output when it is redirected, else to the console of the
// program that started the launcher, when there is one.
void WriteToConsole(const std::wstring& text);

}  // namespace launcher
