/*
 * Holds one process-wide record of the running input so that a crash, abort, terminate or timeout
 * can save that input before the process ends. StartGuard installs the handlers and starts a
 * watchdog thread. BeginInput and EndInput bracket each input under the mutex, and the watchdog
 * checks that input's age about every 50 ms. StopGuard sets the stop flag, wakes the thread and
 * joins it.
 */
#include "fuzz/engine/guard.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "fuzz/engine/files.h"
#include "shared/files.h"

using namespace shared;

namespace fuzz {

namespace {

// The process-wide state: one fuzzing run per process.
struct GuardState {
  GuardSettings settings;
  std::mutex mutex;  // guards the fields below against the watchdog thread
  std::condition_variable wake;
  std::string input;
  std::wstring label;
  bool running = false;
  bool stopping = false;
  ULONGLONG startedAt = 0;
  std::thread watchdog;
};

// A function-local static, built on first use, so every handler and the watchdog share one state.
GuardState& State() {
  static GuardState state;
  return state;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring HashName(const std::string& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  wchar_t text[17] = {};
  // Sixteen lowercase hex digits and the terminator fill the 17-unit buffer, so equal inputs get
  // equal file names.
  swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Called where the process ends anyway: the input in the state is the one that was running,
// since only the running thread changes it and that thread is stuck or crashing.
[[noreturn]] void EndWithRunningInput(const std::string& kind, const std::string& problem, int code) {
  GuardState& state = State();
  ReportFailure(kind, problem, state.input, state.label);
  // TerminateProcess runs no destructors or exit handlers; the endless sleep keeps the function
  // from returning.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  char problem[64];
  snprintf(problem, sizeof problem, "exception 0x%08lX", info->ExceptionRecord->ExceptionCode);
  EndWithRunningInput("crash", problem, kExitCrash);
}

void OnAbort(int) { EndWithRunningInput("crash", "abort", kExitCrash); }

void OnTerminate() { EndWithRunningInput("crash", "uncaught exception or terminate", kExitCrash); }

void WatchInputs() {
  GuardState& state = State();
  std::unique_lock lock(state.mutex);
  while (!state.stopping) {
    // The timed wait polls even without a notify; in this file only StopGuard notifies.
    state.wake.wait_for(lock, std::chrono::milliseconds(50));
    // E.g. started at tick 10000 with timeoutMs 2000, the first check past tick 12000 ends the
    // process with kExitTimeout while still holding the lock, so BeginInput and EndInput block
    // meanwhile.
    if (state.running && GetTickCount64() - state.startedAt > state.settings.timeoutMs) {
      char problem[64];
      snprintf(problem, sizeof problem, "still running after %u ms", state.settings.timeoutMs);
      EndWithRunningInput("timeout", problem, kExitTimeout);
    }
  }
}

}  // namespace

void StartGuard(const GuardSettings& settings) {
  GuardState& state = State();
  state.settings = settings;
  CreateFolderTree(settings.saveFolder);
  // Room for the handler after a stack overflow.
  ULONG guarantee = 64 * 1024;
  // The guarantee applies only to the calling thread, so it covers inputs run on the thread that
  // called StartGuard.
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::signal(SIGABRT, OnAbort);
  std::set_terminate(OnTerminate);
  state.watchdog = std::thread(WatchInputs);
}

void StopGuard() {
  GuardState& state = State();
  {
    std::lock_guard lock(state.mutex);
    state.stopping = true;
  }
  state.wake.notify_all();
  // The joinable check lets StopGuard run when no watchdog was started or when it was already
  // joined.
  if (state.watchdog.joinable()) state.watchdog.join();
}

void BeginInput(const std::string& input, const std::wstring& label) {
  GuardState& state = State();
  std::lock_guard lock(state.mutex);
  state.input = input;
  state.label = label;
  state.startedAt = GetTickCount64();
  state.running = true;
}

void EndInput() {
  GuardState& state = State();
  std::lock_guard lock(state.mutex);
  state.running = false;
}

std::wstring ReportFailure(const std::string& kind, const std::string& problem, const std::string& input,
                           const std::wstring& label) {
  const GuardSettings& settings = State().settings;
  // Each char of kind is widened on its own, so ASCII kinds map as written, giving e.g. crash-<16
  // hex digits>.
  std::wstring path = settings.saveFolder + L"\\" + std::wstring(kind.begin(), kind.end()) + L"-" + HashName(input);
  // An empty path tells the caller and the printed line that the write failed.
  if (!WriteWholeFile(path, input)) path.clear();
  fprintf(stderr, "fuzz %s: %s on %s (seed %llu, %zu bytes): %s\n  input saved to %s\n",
          Narrow(settings.targetName).c_str(), kind.c_str(), Narrow(label).c_str(),
          static_cast<unsigned long long>(settings.seed), input.size(), problem.c_str(),
          path.empty() ? "(nowhere: the save folder could not be written)" : Narrow(path).c_str());
  fflush(stderr);
  return path;
}

}  // namespace fuzz
