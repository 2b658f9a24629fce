/*
 * Drives one fuzzing run. RunFuzzer parses the command line, starts the guard with the save
 * folder, seed and time limit, runs RunStages, then stops the guard. RunStages either replays only
 * the --replay files, or runs every stored input from the --corpus folders and then mutated inputs
 * drawn from them until the iteration or time bound is reached. Each input goes through RunOne,
 * which brackets the target's check with BeginInput and EndInput, turns exceptions into failures
 * and compares peak memory with the bound. The first failure is reported and ends the run with
 * exit code 1.
 */
#include "fuzz/engine/runner.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <new>
#include <stdexcept>

#include "fuzz/engine/files.h"
#include "fuzz/engine/guard.h"
#include "fuzz/engine/mutator.h"
#include "tests/support/scratch.h"

namespace fuzz {

namespace {

constexpr uint64_t kDefaultIterations = 1000;
// Every 16th mutated input is also run amplified: those at iteration 15, 31, 47 and so on.
constexpr uint64_t kAmplifyEvery = 16;

bool ReadNumber(const std::wstring& text, uint64_t& value) {
  // At most 19 digits keeps the value below 10^19, which is under 2^64, so the accumulation cannot
  // wrap. Signs, spaces and an empty text are refused.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  return true;
}

void PrintUsage() {
  fputs("usage: <target>.exe [--corpus DIR]... [--save DIR] [--seed N] [--iterations N] [--seconds N]\n"
        "                    [--timeout-ms N] [--memory-mb N] [--replay FILE]...\n",
        stderr);
}

size_t PeakMemoryMb() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  // Takes the larger of the peak working set and the peak commit since the process started,
  // truncated to whole MiB, so the bound applies to both.
  const size_t peak = counters.PeakWorkingSetSize > counters.PeakPagefileUsage ? counters.PeakWorkingSetSize
                                                                               : counters.PeakPagefileUsage;
  return peak / (1024 * 1024);
}

// Runs one input under the guard; false (after the report) when it failed.
bool RunOne(const FuzzTarget& target, const FuzzOptions& options, const std::string& input, const std::wstring& label) {
  std::string problem;
  std::string kind = "failure";
  BeginInput(input, label);
  try {
    problem = target.check(input);
  } catch (const std::bad_alloc&) {
    kind = "memory";
    problem = "allocation failed";
  } catch (const std::exception& e) {
    kind = "crash";
    problem = std::string("exception: ") + e.what();
  }
  // EndInput is reached whether the check returned or threw, so what BeginInput opened is always
  // closed before any report is made.
  EndInput();
  // Memory is checked only when the check itself found nothing, so a target's own finding takes
  // precedence over the memory bound.
  if (problem.empty()) {
    const size_t peak = PeakMemoryMb();
    if (peak > options.memoryLimitMb) {
      kind = "memory";
      problem = "peak memory " + std::to_string(peak) + " MiB, above the bound of " +
                std::to_string(options.memoryLimitMb) + " MiB";
    }
  }
  if (problem.empty()) return true;
  ReportFailure(kind, problem, input, label);
  return false;
}

bool RunWithAmplified(const FuzzTarget& target, const FuzzOptions& options, const std::string& input,
                      const std::wstring& label, bool amplify) {
  if (!RunOne(target, options, input, label)) return false;
  // The repeated form runs only after the plain input has passed. It never runs for an empty input
  // or for a target whose amplifiedLength is 0.
  if (!amplify || target.amplifiedLength == 0 || input.empty()) return true;
  return RunOne(target, options, Amplify(input, target.amplifiedLength), label + L", repeated");
}

}  // namespace

std::optional<FuzzOptions> ParseFuzzOptions(const std::vector<std::wstring>& args) {
  FuzzOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& name = args[i];
    // Every option takes a value, so a trailing name without one, or a bare flag, makes the whole
    // line invalid.
    if (i + 1 >= args.size()) return std::nullopt;
    const std::wstring& value = args[++i];
    uint64_t number = 0;
    if (name == L"--corpus") {
      options.inputFolders.push_back(value);
    } else if (name == L"--save") {
      options.saveFolder = value;
    } else if (name == L"--replay") {
      options.replayFiles.push_back(value);
    } else if (!ReadNumber(value, number)) {
      return std::nullopt;
    } else if (name == L"--seed") {
      options.seed = number;
    } else if (name == L"--iterations") {
      options.iterations = number;
    } else if (name == L"--seconds" && number <= 86400 * 7) {
      options.seconds = static_cast<unsigned>(number);
    } else if (name == L"--timeout-ms" && number > 0 && number <= 3600000) {
      options.timeoutMs = static_cast<unsigned>(number);
    } else if (name == L"--memory-mb" && number > 0) {
      options.memoryLimitMb = static_cast<size_t>(number);
    } else {
      return std::nullopt;
    }
  }
  // With neither bound given the loop would never end, so 1000 iterations become the default. An
  // explicit --iterations 0 together with --seconds N runs by time only.
  if (options.iterations == 0 && options.seconds == 0) options.iterations = kDefaultIterations;
  return options;
}

namespace {

int RunStages(const FuzzTarget& target, const FuzzOptions& options) {
  // In replay mode each file is run like a stored input, plain and amplified. An unreadable file
  // ends the run with the usage code, and the mutation stage is skipped.
  for (const std::wstring& path : options.replayFiles) {
    const std::optional<std::string> bytes = testing_support::ReadFileBytes(path);
    if (!bytes) {
      fwprintf(stderr, L"fuzz %ls: cannot read %ls\n", target.name.c_str(), path.c_str());
      return kExitUsage;
    }
    if (!RunWithAmplified(target, options, *bytes, L"file " + path, true)) return 1;
  }
  if (!options.replayFiles.empty()) {
    fwprintf(stdout, L"fuzz %ls: %zu inputs replayed, no failure\n", target.name.c_str(), options.replayFiles.size());
    return 0;
  }

  // Every stored input first, as it is and repeated: seeds and every input that ever failed.
  MutationSource source;
  source.dictionary = target.dictionary;
  source.maxLength = target.maxLength;
  for (const std::wstring& folder : options.inputFolders) {
    for (const std::wstring& path : ListFiles(folder)) {
      std::optional<std::string> bytes = testing_support::ReadFileBytes(path);
      // Unreadable corpus files are skipped. Readable ones must pass before they become mutation
      // bases.
      if (!bytes) continue;
      if (!RunWithAmplified(target, options, *bytes, L"file " + path, true)) return 1;
      source.corpus.push_back(std::move(*bytes));
    }
  }
  const size_t stored = source.corpus.size();
  // When no stored input was read, an empty string becomes the only base, so the index from Below
  // always has an element. stored was counted before this string is added.
  if (source.corpus.empty()) source.corpus.push_back(std::string());

  FuzzRandom random{options.seed};
  const ULONGLONG started = GetTickCount64();
  uint64_t iteration = 0;
  // A bound of 0 means no bound, and seconds is widened to 64 bits before the multiplication. With
  // only a seconds bound, how many iterations run depends on speed, though each iteration's input
  // still follows from the seed.
  for (; (options.iterations == 0 || iteration < options.iterations) &&
         (options.seconds == 0 || GetTickCount64() - started < options.seconds * 1000ull);
       ++iteration) {
    // One random stream picks the base and then drives Mutate, so the same seed and corpus yield
    // the same inputs in the same order.
    const std::string& base = source.corpus[random.Below(source.corpus.size())];
    const std::string input = Mutate(base, source, random);
    const bool amplify = iteration % kAmplifyEvery == kAmplifyEvery - 1;
    if (!RunWithAmplified(target, options, input, L"iteration " + std::to_wstring(iteration), amplify)) return 1;
  }
  fwprintf(stdout, L"fuzz %ls: %zu stored inputs and %llu mutated ones (seed %llu) in %.1f s, peak memory %zu MiB, no failure\n",
           target.name.c_str(), stored, static_cast<unsigned long long>(iteration),
           static_cast<unsigned long long>(options.seed), (GetTickCount64() - started) / 1000.0, PeakMemoryMb());
  return 0;
}

}  // namespace

int RunFuzzer(const FuzzTarget& target, int argc, wchar_t** argv) {
  // argv[0] is the program's name and is skipped when present.
  std::optional<FuzzOptions> options = ParseFuzzOptions(std::vector<std::wstring>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!options) {
    PrintUsage();
    return kExitUsage;
  }
  wchar_t tempFolder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, tempFolder);
  const std::wstring saveFolder =
      options->saveFolder.empty() ? std::wstring(tempFolder) + L"fuzz-failures\\" + target.name : options->saveFolder;
  // The guard is started before any input runs and stopped after the last one, whatever code
  // RunStages returns.
  StartGuard({target.name, saveFolder, options->seed, options->timeoutMs});
  const int code = RunStages(target, *options);
  StopGuard();
  fflush(stdout);
  return code;
}

}  // namespace fuzz
