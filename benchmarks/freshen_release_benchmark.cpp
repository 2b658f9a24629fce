// Measures, in one run under the test environment, the release scan and apply of Freshen.exe
// against the build machine's own tools on the same files:
// - a scan (HashInstalledFiles, as ScanRelease calls it) of a folder of 2,000 files and 500 MB
//   against sha256sum over the same files; aim: within 1.5 times;
// - an apply (ApplyFiles: staging in the secure folder, the second check, the move into place)
//   of 200 changed files against copying them with the shell (cp); aim: within 2 times. For
//   comparison it also prints the Windows command shell's copy of the same files in the same
//   environment and the time the SHA-256 of their bytes alone takes.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/build_machine.h"
#include "benchmarks/ratio.h"
#include "updater/crypto/hash.h"
#include "updater/release/scan.h"
#include "updater/staging/staging.h"
#include "updater/system/folder_tree.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"

namespace {

using benchmarks::Report;
using benchmarks::RunOnBuildMachine;
using benchmarks::Seconds;
using benchmarks::WindowsPath;

constexpr int kScanFiles = 2000;
constexpr size_t kScanFileSize = size_t{500} * 1024 * 1024 / kScanFiles;
constexpr int kApplyFiles = 200;
constexpr size_t kApplyFileSize = 256 * 1024;

const std::string kRoot = PROJECT_BINARY_DIR "/benchmarks/release-" + std::to_string(GetCurrentProcessId());

// Runs a command line of the Windows environment and waits for it; true when it exited 0.
bool RunWindowsCommand(std::wstring line) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  freshen::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(process.Get(), 600000) != WAIT_OBJECT_0) return false;
  DWORD code = 1;
  return GetExitCodeProcess(process.Get(), &code) && code == 0;
}

std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
  return bytes;
}

std::wstring Name(int i) { return L"f" + std::to_wstring(i) + L".bin"; }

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
  // Warm the page cache once for both, then measure each once.
  RunOnBuildMachine("cat $(find " + kRoot + "/installed -type f) >/dev/null");
  auto start = std::chrono::steady_clock::now();
  const freshen::SFileMap hashed = freshen::HashInstalledFiles(installed);
  const double scan = Seconds(start);
  start = std::chrono::steady_clock::now();
  const bool summed = RunOnBuildMachine("find " + kRoot + "/installed -type f -print0 | xargs -0 sha256sum >/dev/null");
  const double sha256sum = Seconds(start);
  if (hashed.size() != static_cast<size_t>(kScanFiles) || !summed) {
    std::printf("the scan did not see every file, or sha256sum failed\n");
    return 1;
  }
  Report("scan, 2,000 files of 500 MB (floor: sha256sum)", scan, sha256sum, 1.5, 52);

  // The apply: 200 downloaded files replace older ones in the target folder.
  const std::wstring from = root + L"\\downloads";
  const std::wstring target = root + L"\\target";
  CreateDirectoryW(from.c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  CreateDirectoryW((root + L"\\copied").c_str(), nullptr);
  freshen::SFileMap files;
  for (int i = 0; i < kApplyFiles; ++i) {
    const std::string bytes = Bytes(kApplyFileSize, 1000 + i);
    freshen::StoreFile(from + L"\\" + Name(i), bytes);
    freshen::StoreFile(target + L"\\" + Name(i), "old");
    freshen::StoreFile(root + L"\\copied\\" + Name(i), "old");
    freshen::SFile file;
    file.path = Name(i);
    file.hash = freshen::HexDigest(freshen::HashBytes(bytes));
    file.state = 2;
    files[file.path] = file;
  }
  start = std::chrono::steady_clock::now();
  const int applied = freshen::ApplyFiles(target, from, files);
  const double apply = Seconds(start);
  start = std::chrono::steady_clock::now();
  const bool copied = RunOnBuildMachine("cp " + kRoot + "/downloads/* " + kRoot + "/copied/");
  const double cp = Seconds(start);
  if (applied != kApplyFiles || !copied) {
    std::printf("the apply installed %d files, or cp failed\n", applied);
    return 1;
  }
  Report("apply, 200 files of 256 KB (floor: cp)", apply, cp, 2.0, 52);

  // For comparison, in the same environment: the Windows command shell's copy of the same
  // files (its own start, measured alone, left out), and the SHA-256 of their bytes through
  // CNG on one thread, which every staged file needs once.
  CreateDirectoryW((root + L"\\shell").c_str(), nullptr);
  start = std::chrono::steady_clock::now();
  const bool shellStarted = RunWindowsCommand(L"cmd.exe /c rem");
  const double shellStart = Seconds(start);
  start = std::chrono::steady_clock::now();
  const bool shellCopied = RunWindowsCommand(L"cmd.exe /c copy /y \"" + from + L"\\*.bin\" \"" + root + L"\\shell\" >nul");
  const double shellCopy = Seconds(start) - shellStart;
  const std::string bytes = Bytes(kApplyFileSize * kApplyFiles, 0);
  start = std::chrono::steady_clock::now();
  const bool hashedBytes = !freshen::HashBytes(bytes).empty();
  const double hashOnly = Seconds(start);
  if (!shellStarted || !shellCopied || !hashedBytes) {
    std::printf("cmd.exe or the hash failed\n");
    return 1;
  }
  std::printf("  for comparison: the command shell's copy (cmd.exe, without its start)  %8.3f s  ratio %5.2f\n",
              shellCopy, apply / shellCopy);
  std::printf("  for comparison: SHA-256 through CNG of the same %zu MB, one thread      %8.3f s\n",
              bytes.size() >> 20, hashOnly);

  RunOnBuildMachine("rm -rf " + kRoot);
  return 0;
}
