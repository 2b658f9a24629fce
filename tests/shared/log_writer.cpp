// Appends COUNT lines tagged TAG to the shared log: two of these run at once in the log test.
#include <string>

#include "shared/log.h"

using namespace shared;  // the platform layer under test

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring tag = argv[1];
  const int count = std::stoi(argv[2]);
  const std::wstring padding(200, L'x');  // long lines make torn writes likelier to show
  for (int i = 0; i < count; ++i) WriteLog(L"writer " + tag + L" line " + std::to_wstring(i) + L" " + padding);
  return 0;
}
