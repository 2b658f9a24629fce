#include "launcher/launch_options.h"

#include <windows.h>
#include <shellapi.h>

#include "shared/handles.h"

bool IsPrepareBoxRun(const std::wstring& commandLine) {
  // An empty text would make CommandLineToArgvW answer with this program's own path.
  if (commandLine.empty()) return false;
  int count = 0;
  UniqueArgv arguments(CommandLineToArgvW(commandLine.c_str(), &count));
  if (!arguments) return false;
  // The first one names the program and is no option, whatever its name.
  for (int i = 1; i < count; ++i) {
    if (std::wstring(arguments.Get()[i]) == kPrepareBoxOption) return true;
  }
  return false;
}
