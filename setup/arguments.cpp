/*
 * Splits a line with CommandLineToArgvW and copies every item into strings before the owner frees
 * Windows' array.
 */
#include "setup/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "shared/handles.h"

using namespace shared;

namespace setup {

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  int count = 0;
  UniqueArgv argv(CommandLineToArgvW(line.c_str(), &count));
  if (!argv) return {};
  return std::vector<std::wstring>(argv.Get(), argv.Get() + count);
}

}  // namespace setup
