#include "setup/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "shared/owner.h"

namespace {

struct ArgvTraits {  // CommandLineToArgvW's block
  using Value = wchar_t**;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { ::LocalFree(v); }
};

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  int count = 0;
  Owner<ArgvTraits> argv(CommandLineToArgvW(line.c_str(), &count));
  if (!argv) return {};
  return std::vector<std::wstring>(argv.Get(), argv.Get() + count);
}
