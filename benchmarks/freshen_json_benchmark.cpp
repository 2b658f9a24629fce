// Measures, in one run under the test environment, ParseJson on a release document of about
// 1 MB (the update server's answer for a release of several thousand files, in the compact form
// the publishing tool writes) against Python's json.loads on the same bytes on the build
// machine. Aim: at least as fast as json.loads, that is a ratio of at most 1.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/build_machine.h"
#include "benchmarks/ratio.h"
#include "updater/documents/json.h"
#include "updater/system/native_file.h"

namespace {

using benchmarks::OutputOfBuildMachine;
using benchmarks::Report;
using benchmarks::Seconds;
using benchmarks::WindowsPath;

constexpr size_t kDocumentSize = 1 << 20;
constexpr int kTurns = 5;
constexpr int kRoundsPerTurn = 4;

const std::string kDocument =
    PROJECT_BINARY_DIR "/benchmarks/release-document-" + std::to_string(GetCurrentProcessId()) + ".json";

// A hash-like text of 64 lower-case hexadecimal characters, different for every file.
std::string HexText(unsigned seed) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  unsigned long long state = 0x9E3779B97F4A7C15ull * (seed + 1);
  for (int i = 0; i < 64; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    text.push_back(kHex[state & 0xF]);
  }
  return text;
}

// {"release":{"files":[{"path":...,"hash":...,"url":...},...],"version":...,"update":...,
// "signature":...}} with as many files as make about kDocumentSize bytes.
std::string ReleaseDocument() {
  std::string text = "{\"release\":{\"files\":[";
  for (unsigned i = 0; text.size() < kDocumentSize - 300; ++i) {
    const std::string folder = (i % 3 == 0 ? "bin" : i % 3 == 1 ? "32" : "lang\\\\de");
    const std::string name = "component" + std::to_string(i) + (i % 2 ? ".dll" : ".exe");
    std::string urlFolder = folder;
    if (i % 3 == 2) urlFolder = "lang/de";
    if (i > 0) text += ",";
    text += "{\"path\":\"" + folder + "\\\\" + name + "\",\"hash\":\"" + HexText(i) +
            "\",\"url\":\"https://updates.example.org/releases/5.70.2/" + urlFolder + "/" + name + "\"}";
  }
  text += "],\"version\":\"5.70.2\",\"update\":3,\"ci\":\"stable\",\"agent_arch\":\"x64\",\"signature\":\"" +
          HexText(7) + HexText(8) + "\"}}";
  return text;
}

}  // namespace

int wmain() {
  const std::string document = ReleaseDocument();
  if (!NT_SUCCESS(freshen::StoreFile(WindowsPath(kDocument), document))) {
    std::printf("cannot write the document\n");
    return 1;
  }
  // The two take turns, a few rounds each, and the best round of each counts: the machine's
  // load changes from second to second, and neither side should have the quieter moments.
  double loads = 1e9;
  double best = 1e9;
  size_t files = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    const auto python = OutputOfBuildMachine("python3 " PROJECT_SOURCE_DIR "/benchmarks/json_loads.py " + kDocument +
                                             " " + std::to_string(kRoundsPerTurn));
    double seconds = 0;
    if (!python || std::sscanf(python->c_str(), "%lf", &seconds) != 1 || seconds <= 0) {
      std::printf("python3 did not time json.loads\n");
      return 1;
    }
    if (seconds < loads) loads = seconds;
    // Each round frees its tree inside the timing, as Python's does.
    for (int round = 0; round < kRoundsPerTurn; ++round) {
      const auto start = std::chrono::steady_clock::now();
      {
        const auto value = freshen::ParseJson(document);
        if (!value) {
          std::printf("ParseJson refused the document\n");
          return 1;
        }
        files = value->Member(L"release")->Member(L"files")->Items()->size();
      }
      seconds = Seconds(start);
      if (seconds < best) best = seconds;
    }
  }
  DeleteFileW(WindowsPath(kDocument).c_str());
  const double megabytes = static_cast<double>(document.size()) / (1 << 20);
  char what[96];
  std::snprintf(what, sizeof what, "ParseJson, %.2f MB, %zu files (floor: json.loads)", megabytes, files);
  Report(what, best, loads, 1.0, 52);
  std::printf("  ParseJson %6.0f MB/s, json.loads %6.0f MB/s\n", megabytes / best, megabytes / loads);
  return 0;
}
