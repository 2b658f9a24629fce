// Stands in for the setup the launcher downloads: appends its arguments and its working folder
// to the file the test names in VELMORA_UPDATE_RECORD, one line each, and ends.

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t record[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"VELMORA_UPDATE_RECORD", record, MAX_PATH)) return 2;
  std::wstring text = L"arguments:";
  for (int i = 1; i < argc; ++i) text += L" " + std::wstring(argv[i]);
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  text += L"\r\nfolder: " + std::wstring(folder) + L"\r\n";
  HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  const std::string bytes(text.begin(), text.end());  // ASCII paths in the tests
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
