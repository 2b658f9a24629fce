#include "launcher/console_output.h"

#include <windows.h>

#include "shared/text.h"

namespace launcher {

void WriteToConsole(const std::wstring& text) {
  // A window program has no console of its own: support's command prompt is the parent's, and
  // a redirected output (a pipe or a file) is already in the standard handle.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) out = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  if (!out || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (GetFileType(out) == FILE_TYPE_CHAR) {
    WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {
    const std::string bytes = shared::WideToUtf8(text);
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

}  // namespace launcher
