// Stand-in of the platform's driver utility: the update utility's calls are logged and succeed.
#include <windows.h>

#include "standins/common/command_line.h"
#include "standins/common/platform_files.h"

int wmain() {
  const std::wstring folder = standin::OwnModuleFolder();
  standin::AppendCallLog(folder, L"DrvCtl.exe", standin::OwnArguments());
  standin::HangIfAsked(folder, L"DrvCtl.exe");
  return 0;
}
