// Measures, in one run under the test environment, the release scan and apply of Freshen.exe
// against a floor program (freshen_release_floor.cpp) that does the same required steps on the
// same files with the plainest Windows calls:
// - a scan (HashInstalledFiles, as ScanRelease calls it) of a folder of 2,000 files and 500 MB
//   against CNG's SHA-256 of the same files, one thread per processor;
// - an apply (ApplyFiles: the copy into the secure folder with its hash, the check, the journal,
//   the replaced file renamed aside, the rename into place, the access list reset, the kept files
//   deleted) of 200 changed files against the same steps done plainly.
// Aim for both: within 1.1 times the floor. For information it also prints the processor time
// both spent (best turn of each: on a machine that others share it moves far less than the
// elapsed time does), and sha256sum and cp on the same files, timed by the build machine's own
// clock: under Wine they are no floor our code can be held to (Wine's CNG hashes in plain C, its
// file calls pass through its server).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "benchmarks/build_machine.h"
#include "benchmarks/ratio.h"
#include "updater/crypto/hash.h"
#include "updater/release/scan.h"
#include "updater/staging/staging.h"
#include "updater/system/folder_tree.h"
#include "updater/system/folders.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"

namespace {

using benchmarks::ProcessorSeconds;
using benchmarks::Report;
using benchmarks::RunOnBuildMachine;
using benchmarks::Seconds;
using benchmarks::TimeOnBuildMachine;
using benchmarks::WindowsPath;

constexpr int kScanFiles = 2000;
constexpr size_t kScanFileSize = size_t{500} * 1024 * 1024 / kScanFiles;
constexpr int kApplyFiles = 200;
constexpr size_t kApplyFileSize = 256 * 1024;
// Freshen, the floor and the build machine's tool take turns, and the best turn of each counts:
// the machine's load changes from second to second, and none should have the quieter moments.
constexpr int kTurns = 3;

const std::string kRoot = PROJECT_BINARY_DIR "/benchmarks/release-" + std::to_string(GetCurrentProcessId());
const std::wstring kFloorProgram = WindowsPath(PROJECT_BINARY_DIR "/benchmarks/freshen_release_floor.exe");

struct FloorRun {
  double seconds = 0;
  size_t files = 0;
  double processorSeconds = 0;
};

// Runs the floor program with the arguments and reads what it measured from its output;
// nothing when it failed.
std::optional<FloorRun> RunFloor(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return std::nullopt;
  freshen::UniqueHandle reader(readEnd), writer(writeEnd);
  SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writer.Get();
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + kFloorProgram + L"\" " + arguments;
  if (!CreateProcessW(kFloorProgram.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    return std::nullopt;
  }
  freshen::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  writer.Reset();  // the child holds the only write end: reading ends when it exits
  std::string output;
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(reader.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) output.append(buffer, read);
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 1;
  FloorRun run;
  if (!GetExitCodeProcess(process.Get(), &code) || code != 0 ||
      std::sscanf(output.c_str(), "%lf %zu %lf", &run.seconds, &run.files, &run.processorSeconds) != 3) {
    return std::nullopt;
  }
  return run;
}

std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
  return bytes;
}

std::wstring Name(int i) { return L"f" + std::to_wstring(i) + L".bin"; }

void Keep(double& best, double seconds) {
  if (seconds < best) best = seconds;
}

void PrintProcessorTime(double freshen, double floor, int width) {
  std::printf("  for information: %-*s %8.3f s  floor %8.3f s  ratio %5.2f\n", width - 20, "processor time, all threads",
              freshen, floor, freshen / floor);
}

void PrintForInformation(const char* what, double tool, double freshen, int width) {
  std::printf("  for information: %-*s %8.3f s  Freshen / it %5.2f\n", width - 20, what, tool, freshen / tool);
}

}  // namespace

int wmain() {
  const std::wstring root = WindowsPath(kRoot);
  CreateDirectoryW(root.c_str(), nullptr);

  // The scan: 2,000 files in 20 folders.
  const std::wstring installed = root + L"\\installed";
  CreateDirectoryW(installed.c_str(), nullptr);
  for (int i = 0; i < kScanFiles; ++i) {
    const std::wstring folder = L"d" + std::to_wstring(i % 20);
    freshen::CreateSubfolders(installed, folder);
    if (!NT_SUCCESS(freshen::StoreFile(installed + L"\\" + folder + L"\\" + Name(i), Bytes(kScanFileSize, i)))) {
      std::printf("cannot write the scan files\n");
      return 1;
    }
  }
  // Warm the page cache once for all, then take turns.
  RunOnBuildMachine("cat $(find " + kRoot + "/installed -type f) >/dev/null");
  double scan = 1e9, scanFloor = 1e9, sha256sum = 1e9, scanProcessor = 1e9, scanFloorProcessor = 1e9;
  for (int turn = 0; turn < kTurns; ++turn) {
    const double processorStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const freshen::SFileMap hashed = freshen::HashInstalledFiles(installed);
    Keep(scan, Seconds(start));
    Keep(scanProcessor, ProcessorSeconds() - processorStart);
    const auto floor = RunFloor(L"scan \"" + installed + L"\"");
    const auto summed = TimeOnBuildMachine("find " + kRoot + "/installed -type f -print0 | xargs -0 sha256sum");
    if (hashed.size() != static_cast<size_t>(kScanFiles) || !floor || floor->files != hashed.size() || !summed) {
      std::printf("the scan, its floor or sha256sum did not hash every file\n");
      return 1;
    }
    Keep(scanFloor, floor->seconds);
    Keep(scanFloorProcessor, floor->processorSeconds);
    Keep(sha256sum, *summed);
  }
  Report("scan, 2,000 files of 500 MB (floor: same hashing, plain)", scan, scanFloor, 1.1, 56);
  PrintProcessorTime(scanProcessor, scanFloorProcessor, 56);
  PrintForInformation("sha256sum on the build machine", sha256sum, scan, 56);

  // The apply: 200 downloaded files replace older ones in the target folder, Freshen's through
  // its secure folder, the floor's through a folder beside it.
  const std::wstring from = root + L"\\downloads";
  const std::wstring target = root + L"\\target";
  const std::wstring floorTarget = root + L"\\floor-target";
  const std::wstring floorSecure = freshen::SecureFolder() + L"-floor";
  const std::wstring list = root + L"\\files.txt";
  CreateDirectoryW(from.c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  CreateDirectoryW(floorTarget.c_str(), nullptr);
  CreateDirectoryW((root + L"\\copied").c_str(), nullptr);
  freshen::SFileMap files;
  std::string lines;
  for (int i = 0; i < kApplyFiles; ++i) {
    const std::string bytes = Bytes(kApplyFileSize, 1000 + i);
    freshen::StoreFile(from + L"\\" + Name(i), bytes);
    freshen::SFile file;
    file.path = Name(i);
    file.hash = freshen::HexDigest(freshen::HashBytes(bytes));
    files[file.path] = file;
    // NAME HASH, both ASCII.
    for (const std::wstring& text : {file.path, std::wstring(L" "), file.hash, std::wstring(L"\n")}) {
      for (wchar_t c : text) lines.push_back(static_cast<char>(c));
    }
  }
  freshen::StoreFile(list, lines);
  double apply = 1e9, applyFloor = 1e9, cp = 1e9, applyProcessor = 1e9, applyFloorProcessor = 1e9;
  for (int turn = 0; turn < kTurns; ++turn) {
    for (int i = 0; i < kApplyFiles; ++i) {
      freshen::StoreFile(target + L"\\" + Name(i), "old");
      freshen::StoreFile(floorTarget + L"\\" + Name(i), "old");
      freshen::StoreFile(root + L"\\copied\\" + Name(i), "old");
      files[Name(i)].state = freshen::FileState::Downloaded;
    }
    const double processorStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int applied = freshen::ApplyFiles(target, from, files);
    Keep(apply, Seconds(start));
    Keep(applyProcessor, ProcessorSeconds() - processorStart);
    const auto floor = RunFloor(L"apply \"" + from + L"\" \"" + floorSecure + L"\" \"" + floorTarget + L"\" \"" + list + L"\"");
    const auto copied = TimeOnBuildMachine("cp " + kRoot + "/downloads/* " + kRoot + "/copied/");
    if (applied != kApplyFiles || !floor || floor->files != static_cast<size_t>(kApplyFiles) || !copied) {
      std::printf("the apply installed %d files, or its floor or cp failed\n", applied);
      return 1;
    }
    Keep(applyFloor, floor->seconds);
    Keep(applyFloorProcessor, floor->processorSeconds);
    Keep(cp, *copied);
  }
  RemoveDirectoryW(floorSecure.c_str());
  Report("apply, 200 files of 256 KB (floor: same steps, plain)", apply, applyFloor, 1.1, 56);
  PrintProcessorTime(applyProcessor, applyFloorProcessor, 56);
  PrintForInformation("cp on the build machine", cp, apply, 56);

  RunOnBuildMachine("rm -rf " + kRoot);
  return 0;
}
