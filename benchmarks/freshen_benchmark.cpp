// Measures, in one run under the test environment, how close Freshen.exe's file hashing and
// HTTPS transfer come to their floors:
// - HashFile on a 256 MB file against one CNG SHA-256 over the same bytes already in memory;
// - FetchUrl of 256 MB from the test update server against curl (on the build machine)
//   fetching the same URL from the same server.
// Aims: hashing within 1.25 times the floor, transfer within 1.5 times curl's time.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/build_machine.h"
#include "benchmarks/ratio.h"
#include "updater/crypto/hash.h"
#include "updater/system/native_file.h"
#include "updater/transfer/http.h"

namespace {

using benchmarks::Report;
using benchmarks::RunOnBuildMachine;
using benchmarks::Seconds;

constexpr size_t kSize = size_t{256} * 1024 * 1024;

}  // namespace

int wmain() {
  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i % 251);

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"freshen-benchmark-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  if (!NT_SUCCESS(freshen::StoreFile(file, bytes))) {
    std::printf("cannot write the test file\n");
    return 1;
  }

  // Warm both paths once (page cache, provider loading), then measure.
  freshen::HashFile(file);
  auto start = std::chrono::steady_clock::now();
  const freshen::Digest inMemory = freshen::HashBytes(bytes);
  const double floorHash = Seconds(start);
  start = std::chrono::steady_clock::now();
  const freshen::FileHash fromFile = freshen::HashFile(file);
  const double hashFile = Seconds(start);
  DeleteFileW(file.c_str());
  if (fromFile.digest != inMemory) {
    std::printf("the digests differ\n");
    return 1;
  }
  Report("HashFile, 256 MB (floor: SHA-256 in memory)", hashFile, floorHash, 1.25, 44);

  const std::wstring url = L"https://localhost/bytes/" + std::to_wstring(kSize);
  start = std::chrono::steady_clock::now();
  const auto body = freshen::FetchUrl(url);
  const double fetch = Seconds(start);
  if (!body || body->size() != kSize || *body != bytes) {
    std::printf("FetchUrl did not deliver the body\n");
    return 1;
  }
  start = std::chrono::steady_clock::now();
  const bool curlOk = RunOnBuildMachine("curl -s -f -o /dev/null --cacert " PROJECT_BINARY_DIR
                                        "/updateserver/certs/ca.pem https://localhost/bytes/" + std::to_string(kSize));
  const double curlTime = Seconds(start);
  if (!curlOk) {
    std::printf("curl did not fetch the body\n");
    return 1;
  }
  Report("FetchUrl, 256 MB (floor: curl)", fetch, curlTime, 1.5, 44);
  return 0;
}
