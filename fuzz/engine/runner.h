#pragma once
// One fuzzing run of one target: the stored inputs replayed, then mutated inputs for a number
// of iterations or seconds, each under the time limit and the memory bound.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// What a target makes of one input: empty when the parser returned and what it returned holds
// together, else what is wrong.
using CheckFunction = std::string (*)(const std::string& input);

struct FuzzTarget {
  std::wstring name;
  CheckFunction check = nullptr;
  std::vector<std::string> dictionary;  // tokens of the format for the mutator
  size_t maxLength = 16384;             // longest mutated input
  size_t amplifiedLength = 0;           // every 16th input is also run repeated to this length; 0: never
};

struct FuzzOptions {
  std::vector<std::wstring> inputFolders;  // --corpus: seeds and earlier failures (repeatable)
  std::wstring saveFolder;                 // --save: where failing inputs go
  std::vector<std::wstring> replayFiles;   // --replay: run these inputs only, as stored inputs are (repeatable)
  uint64_t seed = 1;                       // --seed
  uint64_t iterations = 0;                 // --iterations: 0 is no bound
  unsigned seconds = 0;                    // --seconds: 0 is no bound
  unsigned timeoutMs = 2000;               // --timeout-ms: per input
  size_t memoryLimitMb = 512;              // --memory-mb: peak working set or commit
};

// The options of a command line (arguments after the program name), or nothing when one is
// unknown or lacks its value.
std::optional<FuzzOptions> ParseFuzzOptions(const std::vector<std::wstring>& args);

// The whole run; the result is the process exit code (0 when no input failed).
int RunFuzzer(const FuzzTarget& target, int argc, wchar_t** argv);

}  // namespace fuzz
