// Freshen.exe for tests that end it, or hold it, in the middle of an apply, and that wait for
// the run lock less long. Linked instead of the utility's own OnApplyMove, which does nothing,
// and its own RunLockWaitMs.
//
// - FRESHEN_TEST_END_AFTER_MOVES=N: after N file moves the process is ended at once, with
//   nothing cleaned up, as a power cut or a kill would end it.
// - FRESHEN_TEST_PAUSE_AFTER_MOVES=N and FRESHEN_TEST_PAUSE_EVENTS=NAME: after N file moves the
//   event NAME-paused is set, and the apply waits (up to a minute) for NAME-resume: a test
//   starts other runs while this one is half way.
// - FRESHEN_TEST_LOCK_WAIT_MS=MS: how long the run waits for the lock.
#include <windows.h>

#include <cwchar>
#include <string>

#include "updater/staging/apply_move_hook.h"
#include "updater/system/run_lock.h"

namespace freshen {
namespace {

// The exit code of a process ended here; the tests expect it.
constexpr UINT kEndedInTheMiddle = 99;

// A number from the environment; -1 when the variable is not set.
long NumberFromEnvironment(const wchar_t* name) {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 16);
  if (length == 0 || length >= 16) return -1;
  return std::wcstol(value, nullptr, 10);
}

void PauseHere() {
  wchar_t name[200] = {};
  const DWORD length = GetEnvironmentVariableW(L"FRESHEN_TEST_PAUSE_EVENTS", name, 200);
  if (length == 0 || length >= 200) return;
  const HANDLE paused = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-paused").c_str());
  const HANDLE resume = OpenEventW(SYNCHRONIZE, FALSE, (std::wstring(name) + L"-resume").c_str());
  if (paused) SetEvent(paused);
  if (resume) WaitForSingleObject(resume, 60000);
  if (paused) CloseHandle(paused);
  if (resume) CloseHandle(resume);
}

}  // namespace

void OnApplyMove(int movesDone) {
  if (movesDone == NumberFromEnvironment(L"FRESHEN_TEST_END_AFTER_MOVES")) {
    TerminateProcess(GetCurrentProcess(), kEndedInTheMiddle);
  }
  if (movesDone == NumberFromEnvironment(L"FRESHEN_TEST_PAUSE_AFTER_MOVES")) PauseHere();
}

DWORD RunLockWaitMs() {
  const long wait = NumberFromEnvironment(L"FRESHEN_TEST_LOCK_WAIT_MS");
  return wait < 0 ? kRunLockWaitMs : static_cast<DWORD>(wait);
}

}  // namespace freshen
