// Freshen.exe for tests that end it in the middle of an apply: after as many file moves as
// the environment variable FRESHEN_TEST_END_AFTER_MOVES says, the process is ended at once,
// with nothing cleaned up, as a power cut or a kill would end it. Linked instead of the
// utility's own OnApplyMove, which does nothing.
#include <windows.h>

#include <cwchar>

#include "updater/staging/apply_move_hook.h"

namespace freshen {

// The exit code of a process ended here; the tests expect it.
constexpr UINT kEndedInTheMiddle = 99;

void OnApplyMove(int movesDone) {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"FRESHEN_TEST_END_AFTER_MOVES", value, 16);
  if (length == 0 || length >= 16) return;
  if (movesDone == static_cast<int>(std::wcstol(value, nullptr, 10))) TerminateProcess(GetCurrentProcess(), kEndedInTheMiddle);
}

}  // namespace freshen
