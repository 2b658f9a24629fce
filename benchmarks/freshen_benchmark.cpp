// Measures, in one run under the test environment, how close Freshen.exe's file hashing and
// HTTPS transfer come to their floors:
// - HashFile on a 256 MB file against one CNG SHA-256 over the same bytes already in memory;
// - FetchUrl of 256 MB from the test update server against the floor our code can reach: the
//   same request through a plain WinHTTP loop that reads the body straight into memory made
//   for it, in the same run from the same server; and, for information, against curl (on the
//   build machine), whose TLS is not Wine's.
// - the streamed file download of 256 MB (written to its file as it arrives, hashed on the way)
//   against fetching the body whole into memory, hashing it and storing it, as file downloads
//   once were; and the peak private memory of the streamed download.
// Aims: hashing within 1.25 times the floor, transfer within 1.1 times the plain loop, the streamed
// download within 1.1 times the whole-body download and at most 32 MB of private memory.
#include <windows.h>
#include <psapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <cstring>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>

#include "benchmarks/build_machine.h"
#include "benchmarks/ratio.h"
#include "updater/crypto/hash.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/system/system_info.h"
#include "updater/transfer/http.h"

namespace {

using benchmarks::Report;
using benchmarks::RunOnBuildMachine;
using benchmarks::Seconds;

constexpr size_t kSize = size_t{256} * 1024 * 1024;
constexpr double kMemoryAimMb = 32;

// The process's private memory now (its pagefile-backed commit; under Wine its resident
// anonymous memory), or its peak where the system keeps one. Wine leaves PrivateUsage at 0.
size_t PrivateBytes(bool peak) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return peak ? counters.PeakPagefileUsage : counters.PagefileUsage;
}

// The floor of FetchUrl: the same request with the same options, its body read in 1 MB pieces
// straight into one buffer of the announced length, never cleared first; the number of bytes
// that arrived, or 0.
size_t PlainWinHttpFetch(const wchar_t* host, const std::wstring& path, std::unique_ptr<char[]>& body) {
  using freshen::UniqueInternet;
  const unsigned major = freshen::RunOsVersion().major;
  UniqueInternet session(WinHttpOpen(nullptr, major >= 8 ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return 0;
  if (major > 7) {
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
    WinHttpSetOption(session.Get(), WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
  }
  UniqueInternet connection(WinHttpConnect(session.Get(), host, INTERNET_DEFAULT_HTTPS_PORT, 0));
  if (!connection) return 0;
  UniqueInternet request(WinHttpOpenRequest(connection.Get(), nullptr, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
  if (!request) return 0;
  DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
  if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.Get(), nullptr)) {
    return 0;
  }
  DWORD announced = 0;
  DWORD size = sizeof announced;
  WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &announced, &size, WINHTTP_NO_HEADER_INDEX);
  body.reset(new char[announced]);
  size_t total = 0;
  DWORD read = 0;
  while (total < announced &&
         WinHttpReadData(request.Get(), body.get() + total, std::min<DWORD>(announced - static_cast<DWORD>(total), 1 << 20),
                         &read) &&
         read > 0) {
    total += read;
  }
  return total;
}

struct StreamedDownload {
  bool ok = false;
  double seconds = 0;
  size_t peakPrivate = 0;
};

// The streamed download, with the process's private memory sampled while it runs: Wine keeps
// no peak of its own (its peak is the current value), Windows does; the larger counts.
StreamedDownload MeasureStreamedDownload(const std::wstring& url, const std::wstring& file) {
  std::atomic<bool> done{false};
  std::atomic<size_t> sampled{PrivateBytes(false)};
  std::thread sampler([&] {
    while (!done) {
      const size_t now = PrivateBytes(false);
      if (now > sampled) sampled = now;
      Sleep(5);
    }
  });
  StreamedDownload result;
  const auto start = std::chrono::steady_clock::now();
  result.ok = freshen::DownloadToFile(url, file, L"") == freshen::FileDownload::Done;
  result.seconds = Seconds(start);
  done = true;
  sampler.join();
  result.peakPrivate = std::max(sampled.load(), PrivateBytes(true));
  return result;
}

}  // namespace

int wmain() {
  wchar_t tempPath[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempPath);
  const std::wstring stem = std::wstring(tempPath) + L"freshen-benchmark-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring url = L"https://localhost/bytes/" + std::to_wstring(kSize);

  // The streamed download first, while the process holds nothing large: its peak private memory
  // is then the download's own. A small download first loads what every transfer needs.
  const std::wstring streamedFile = stem + L"-streamed.bin";
  freshen::DownloadToFile(L"https://localhost/bytes/4096", streamedFile, L"");
  const StreamedDownload streamed = MeasureStreamedDownload(url, streamedFile);
  if (!streamed.ok) {
    std::printf("the streamed download failed\n");
    return 1;
  }
  const freshen::FileHash streamedHash = freshen::HashFile(streamedFile);
  DeleteFileW(streamedFile.c_str());

  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i % 251);

  const std::wstring file = stem + L".bin";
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

  if (streamedHash.digest != inMemory) {
    std::printf("the streamed download did not deliver the body\n");
    return 1;
  }

  // The plain loop and FetchUrl take turns, twice each; the better round of each counts, so
  // that a moment when other work shares the machine weighs on neither alone.
  const std::wstring path = L"/bytes/" + std::to_wstring(kSize);
  double plainFetch = 1e9;
  double fetch = 1e9;
  std::optional<std::string> body;
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<char[]> plainBody;
    start = std::chrono::steady_clock::now();
    const size_t plainBytes = PlainWinHttpFetch(L"localhost", path, plainBody);
    plainFetch = std::min(plainFetch, Seconds(start));
    if (plainBytes != kSize || std::memcmp(plainBody.get(), bytes.data(), kSize) != 0) {
      std::printf("the plain WinHTTP loop did not deliver the body\n");
      return 1;
    }
    plainBody.reset();
    body.reset();
    start = std::chrono::steady_clock::now();
    body = freshen::FetchUrl(url);
    fetch = std::min(fetch, Seconds(start));
    if (!body || body->size() != kSize || *body != bytes) {
      std::printf("FetchUrl did not deliver the body\n");
      return 1;
    }
  }
  // What holding the body costs, for comparison with the streamed download (the pattern bytes
  // are held besides).
  const size_t wholeHeld = PrivateBytes(false);
  // The whole-body file download: the fetch above, then its hash and its file.
  start = std::chrono::steady_clock::now();
  const bool wholeHashed = freshen::HashBytes(*body) == inMemory;
  const bool wholeStored = NT_SUCCESS(freshen::StoreFile(file, *body));
  const double wholeDownload = fetch + Seconds(start);
  DeleteFileW(file.c_str());
  body.reset();
  if (!wholeHashed || !wholeStored) {
    std::printf("the whole-body download could not be hashed or stored\n");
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
  Report("FetchUrl, 256 MB (floor: plain WinHTTP loop)", fetch, plainFetch, 1.1, 44);
  std::printf("%-*s %8.3f s  curl  %8.3f s  ratio %5.2f  (for information: curl's TLS is not Wine's)\n", 44,
              "FetchUrl, 256 MB (against curl)", fetch, curlTime, fetch / curlTime);
  Report("file download streamed (floor: whole body)", streamed.seconds, wholeDownload, 1.1, 44);
  const double peakMb = static_cast<double>(streamed.peakPrivate) / (1024 * 1024);
  std::printf("%-*s %8.1f MB peak private memory  (aim at most %.0f MB: %s)\n", 44, "file download streamed, 256 MB",
              peakMb, kMemoryAimMb, peakMb <= kMemoryAimMb ? "met" : "MISSED");
  std::printf("%-*s %8.1f MB private memory, the pattern bytes included\n", 44, "file download whole body, 256 MB",
              static_cast<double>(wholeHeld) / (1024 * 1024));
  return 0;
}
