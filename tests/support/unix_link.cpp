/*
 * Makes and removes Unix symbolic links for tests under Wine by turning Windows paths into Linux
 * paths and running the Linux ln or rm through Wine. UnixPathOf asks Wine's kernel32 export for
 * the Linux path. Both link calls need that path for every end they touch and give up when it is
 * empty. They then poll for the link's presence, because the started process does not report when
 * the Linux command has finished.
 */
#include "tests/support/unix_link.h"

#include <windows.h>

#include "shared/handles.h"

using namespace shared;

namespace testing_support {

std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  // Looked up at run time rather than imported, so the test program still loads where kernel32 has
  // no such export; the result is then empty.
  const auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) return {};
  char* unix = toUnix(path.c_str());
  if (!unix) return {};
  std::string result = unix;
  // The returned string lives on the process heap, so it is copied first and then freed there.
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

namespace {

// The Windows process Wine gives for a Linux program cannot be waited for, and it ends before
// that program has done its work: the outcome itself is waited for instead.
bool RunLinuxUntil(std::wstring command, const std::wstring& link, bool present) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // Polls at most 100 times, 50 ms apart (about five seconds), until the link's presence matches
  // `present`.
  for (int i = 0; i < 100; ++i) {
    WIN32_FIND_DATAW data = {};
    if (UniqueFind(FindFirstFileW(link.c_str(), &data)).Valid() == present) return true;
    Sleep(50);
  }
  return false;
}

// Copies each byte into one wide character, so only ASCII paths come through unchanged.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

bool MakeUnixLink(const std::wstring& target, const std::wstring& link) {
  const std::string from = UnixPathOf(target), to = UnixPathOf(link);
  if (from.empty() || to.empty()) return false;
  return RunLinuxUntil(L"Z:\\bin\\ln -s \"" + Widen(from) + L"\" \"" + Widen(to) + L"\"", link, true);
}

bool RemoveUnixLink(const std::wstring& link) {
  const std::string path = UnixPathOf(link);
  if (path.empty()) return false;
  return RunLinuxUntil(L"Z:\\bin\\rm -f \"" + Widen(path) + L"\"", link, false);
}

}  // namespace testing_support
