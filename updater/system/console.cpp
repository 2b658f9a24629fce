/*
 * Sets up and writes to the utility's console. SetUpConsole runs first: it attaches to or makes a
 * console and points the standard handles at it, and Print, PrintBody and WaitForEnter fetch those
 * handles again on each call. Each write asks whether its handle is a console: a console gets wide
 * characters through the console call, and a file or pipe gets bytes.
 */
#include "updater/system/console.h"

#include <windows.h>

#include <algorithm>

namespace freshen {
namespace {

// GetConsoleMode succeeds only on a console handle, so a redirected file or pipe answers false.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

void WriteAll(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    // Pieces of at most 1 MiB keep each length within a DWORD. A failed or zero-byte write ends
    // the loop and leaves the rest unwritten.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
    if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

void WriteWide(HANDLE handle, const std::wstring& text) {
  if (text.empty()) return;
  if (IsConsole(handle)) {
    DWORD written = 0;
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // Two passes: the first measures the UTF-8 length, and the second fills a buffer of exactly that
  // size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  WriteAll(handle, bytes.data(), bytes.size());
}

}  // namespace

void SetUpConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) AllocConsole();
  // These handles are the process's standard streams from now on and live as long as it does.
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  // CONIN$ and CONOUT$ name the console just attached or made, whatever the inherited standard
  // handles point at.
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (input != INVALID_HANDLE_VALUE) SetStdHandle(STD_INPUT_HANDLE, input);
  if (output != INVALID_HANDLE_VALUE) {
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, output);
  }
}

void Print(const std::wstring& text, bool endOfLine) {
  WriteWide(GetStdHandle(STD_OUTPUT_HANDLE), endOfLine ? text + L"\r\n" : text);
}

void PrintBody(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(output)) {
    std::wstring text(bytes.size(), L'\0');
    // Each byte becomes the wide character of the same value, so byte 0xE9 shows as é and is not
    // read as UTF-8.
    for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
    WriteWide(output, text);
  } else {
    WriteAll(output, bytes.data(), bytes.size());
  }
}

void WaitForEnter() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) {
    wchar_t c = 0;
    DWORD read = 0;
    ReadConsoleW(input, &c, 1, &read, nullptr);
  } else {
    char c = 0;
    DWORD read = 0;
    ReadFile(input, &c, 1, &read, nullptr);
  }
}

}  // namespace freshen
