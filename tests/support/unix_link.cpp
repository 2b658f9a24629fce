#include "tests/support/unix_link.h"

#include <windows.h>

#include "shared/handles.h"

namespace testing_support {

std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) return {};
  char* unix = toUnix(path.c_str());
  if (!unix) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

bool MakeUnixLink(const std::wstring& target, const std::wstring& link) {
  const std::string from = UnixPathOf(target), to = UnixPathOf(link);
  if (from.empty() || to.empty()) return false;
  std::wstring command = L"Z:\\bin\\ln -s \"" + std::wstring(from.begin(), from.end()) + L"\" \"" +
                         std::wstring(to.begin(), to.end()) + L"\"";
  // The Windows process Wine gives for a Linux program cannot be waited for, and it ends before
  // that program has done its work: the link itself is waited for instead.
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const UniqueHandle process(pi.hProcess), thread(pi.hThread);
  for (int i = 0; i < 100; ++i) {
    WIN32_FIND_DATAW data = {};
    if (UniqueFind(FindFirstFileW(link.c_str(), &data))) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace testing_support
