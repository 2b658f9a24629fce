#pragma once
// What keeps one fuzzing process honest about the input it runs: a watchdog thread that ends
// the process when one input runs too long, and crash handlers; both first save that input.

#include <cstdint>
#include <string>

namespace fuzz {

struct GuardSettings {
  std::wstring targetName;
  std::wstring saveFolder;  // where failing inputs are written
  uint64_t seed = 0;
  unsigned timeoutMs = 2000;
};

// Exit codes of a fuzzing process, beside 0 (no failure) and 1 (an input failed its check).
inline constexpr int kExitTimeout = 2;
inline constexpr int kExitCrash = 3;
inline constexpr int kExitUsage = 64;

void StartGuard(const GuardSettings& settings);
void StopGuard();

// Marks the input that runs from now on; `label` says where it came from (a seed file or an
// iteration) for the report.
void BeginInput(const std::string& input, const std::wstring& label);
void EndInput();

// Writes a failing input as <kind>-<hash of the bytes> into the save folder and prints a line
// naming the failure and the file. Returns the file's path (empty when it could not be saved).
std::wstring ReportFailure(const std::string& kind, const std::string& problem, const std::string& input,
                           const std::wstring& label);

}  // namespace fuzz
