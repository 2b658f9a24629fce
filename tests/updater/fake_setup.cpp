// Stands in for a platform setup program in the run_setup tests: records the arguments it got
// in %TEMP%\<its own name>.ran, so the test sees that the checked copy really ran. The working
// folder it was started in goes first into %TEMP%\<its own name>.cwd, where a test made that
// file. While a file %TEMP%\<its own name>.hold exists (at most a minute) it stays running, so
// a test can see it among the processes.
#include <windows.h>

#include <string>

#include "shared/handles.h"

using namespace shared;

int wmain(int, wchar_t**) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring name = self;
  name = name.substr(name.rfind(L'\\') + 1);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring marker = std::wstring(temp) + name + L".ran";
  wchar_t folder[MAX_PATH] = {};
  const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, folder);
  {
    const UniqueFile file(CreateFileW((std::wstring(temp) + name + L".cwd").c_str(), GENERIC_WRITE, 0, nullptr,
                                      TRUNCATE_EXISTING, 0, nullptr));
    DWORD written = 0;
    if (file && folderLength < MAX_PATH) WriteFile(file.Get(), folder, folderLength * sizeof(wchar_t), &written, nullptr);
  }
  const std::wstring line = GetCommandLineW();
  // Written under another name first: the test waits for the marker and must find it whole.
  const std::wstring part = marker + L".part";
  {
    const UniqueFile file(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
  }
  const bool recorded = MoveFileExW(part.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  const std::wstring hold = std::wstring(temp) + name + L".hold";
  for (int waited = 0; waited < 60000 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; waited += 50) {
    Sleep(50);
  }
  return recorded ? 0 : 1;
}
