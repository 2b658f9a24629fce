/*
 * Runs shell commands of the build machine from inside Wine, mapping its paths onto drive Z:.
 * RunOnBuildMachine wraps a command in sh -c, has the shell write the exit status to a per-run
 * file, and polls for that file to learn when the command ended. OutputOfBuildMachine redirects a
 * command's output to another per-run file and reads it back. TimeOnBuildMachine brackets the
 * command with date calls and parses the printed nanosecond difference.
 */
#include "benchmarks/build_machine.h"

#include <windows.h>

#include <cstdlib>

#include "updater/system/native_file.h"
#include "updater/system/owner.h"

namespace benchmarks {

std::wstring WindowsPath(const std::string& linuxPath) {
  std::wstring path = L"Z:";
  // Each char is widened on its own, so "/tmp/a" becomes "Z:\tmp\a".
  for (char c : linuxPath) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return path;
}

// Wine does not wait for Linux programs (their process ends at once with code 1), so the shell
// leaves the command's exit status in a file, written under another name and then moved there
// whole, and the wait is a poll for that file.
bool RunOnBuildMachine(const std::string& command) {
  // The process id plus this per-call counter keeps status files of concurrent benchmarks and
  // repeated calls apart.
  static int runs = 0;
  const std::string statusFile = PROJECT_BINARY_DIR "/benchmarks/build-machine-status-" +
                                 std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
  std::wstring line = L"sh -c \"";
  for (char c : command + "; echo $? >" + statusFile + ".part && mv " + statusFile + ".part " + statusFile) {
    line.push_back(static_cast<wchar_t>(c));
  }
  line += L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  freshen::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  const std::wstring status = WindowsPath(statusFile);
  // Gives up after 600000 ms, that is ten minutes, without waiting on the process.
  const ULONGLONG deadline = GetTickCount64() + 600000;
  while (GetFileAttributesW(status.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() > deadline) return false;
    Sleep(1);
  }
  const auto code = freshen::LoadFile(status, 64);
  DeleteFileW(status.c_str());
  // The file holds echo's text, such as "0\n" on success, so a leading "0" means exit status 0.
  return code && code->rfind("0", 0) == 0;
}

std::optional<std::string> OutputOfBuildMachine(const std::string& command) {
  static int runs = 0;
  const std::string outputFile = PROJECT_BINARY_DIR "/benchmarks/build-machine-output-" +
                                 std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
  const bool ran = RunOnBuildMachine("(" + command + ") >" + outputFile);
  const std::wstring output = WindowsPath(outputFile);
  // Read whether or not the run succeeded, so the output file is always deleted; at most 1 MiB is
  // loaded.
  auto printed = freshen::LoadFile(output, 1 << 20);
  DeleteFileW(output.c_str());
  if (!ran || !printed) return std::nullopt;
  return printed;
}

std::optional<double> TimeOnBuildMachine(const std::string& command) {
  const auto nanoseconds =
      OutputOfBuildMachine("s=$(date +%s%N) && (" + command + ") >/dev/null && e=$(date +%s%N) && echo $((e - s))");
  if (!nanoseconds) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(nanoseconds->c_str(), &end);
  if (end == nanoseconds->c_str()) return std::nullopt;
  // For example, a printed "250000000" gives 0.25 seconds.
  return value / 1e9;
}

}  // namespace benchmarks
