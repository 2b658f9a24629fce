/*
 * Times the benchmarks by steady-clock wall time and by the process's kernel plus user time, and
 * prints one aligned line setting a measurement against its floor and aim.
 */
#include "benchmarks/ratio.h"

#include <windows.h>

#include <cstdio>

namespace benchmarks {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ProcessorSeconds() {
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  // Both times are in 100 ns ticks, so 2e7 ticks give 2 seconds.
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
}

void Report(const char* what, double measured, double floor, double aim, int width) {
  const double ratio = measured / floor;
  std::printf("%-*s %8.3f s  floor %8.3f s  ratio %5.2f  (aim %.2f: %s)\n", width, what, measured, floor, ratio, aim,
              ratio <= aim ? "met" : "MISSED");
}

}  // namespace benchmarks
