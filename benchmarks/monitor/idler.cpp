// A process that only takes up a place in the process list until the benchmark that started
// it ends.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 0;
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)));
  if (!parent) return 0;
  WaitForSingleObject(parent, INFINITE);
  CloseHandle(parent);
  return 0;
}
