/*
 * Turns a fuzz input into command-line text: bytes from the first NUL on are dropped and the rest
 * is decoded from UTF-8.
 */
#include "fuzz/engine/input_text.h"

#include <windows.h>

namespace fuzz {

std::wstring CommandLineText(const std::string& input) {
  // With no NUL, find gives npos and the whole input is kept.
  const std::string bytes = input.substr(0, input.find('\0'));
  if (bytes.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

}  // namespace fuzz
